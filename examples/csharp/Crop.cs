// The smallest C# host of the module, through P/Invoke.
//   mcs -out:Crop.exe Crop.cs
//   LD_LIBRARY_PATH=FOLDER_OF_THE_MODULE mono Crop.exe SOURCE DESTINATION WIDTH HEIGHT LEFT TOP
using System;
using System.Runtime.InteropServices;

static class Crop {
    // CharSet.Unicode hands the paths over as UTF-16, which the module takes.
    [DllImport("ZororazORADode", CharSet = CharSet.Unicode)]
    static extern int BMPCrop(string source, string destination, int width, int height, int left,
                              int top);

    static int Main(string[] args) {
        if (args.Length != 6) {
            Console.Error.WriteLine("usage: Crop.exe SOURCE DESTINATION WIDTH HEIGHT LEFT TOP");
            return 2;
        }
        // Always 999: the outcome is the file.
        BMPCrop(args[0], args[1], int.Parse(args[2]), int.Parse(args[3]), int.Parse(args[4]),
                int.Parse(args[5]));
        return 0;
    }
}
