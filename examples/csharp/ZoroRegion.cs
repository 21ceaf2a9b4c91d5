// A C# host of libzoro, through P/Invoke: reads a rectangle of a file as RGB bytes, zeros
// outside the picture, and prints its size and its top-left pixel.
//   mcs -out:ZoroRegion.exe ZoroRegion.cs
//   LD_LIBRARY_PATH=FOLDER_OF_LIBZORO mono ZoroRegion.exe SOURCE LEFT TOP WIDTH HEIGHT
// Exits 1 when the library refuses, 2 on bad arguments. Mono looks for "zoro" as
// libzoro.so; where only libzoro.so.2 is installed, a dllmap in ZoroRegion.exe.config
// names it.
using System;
using System.Globalization;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

enum ZoroStatus {
    CutShort = 1,
    Ok = 0,
    InvalidArgument = -1,
    NoSuchFile = -2,
    CannotRead = -3,
    NotBmp = -4,
    Unsupported = -5,
    SourceCut = -6,
    OverLimit = -7,
    CannotWrite = -8,
    Cancelled = -9,
    Outside = -10,
    NoMemory = -11,
}

// A call libzoro refused; the message is the status's text and the library's reason.
class ZoroException : Exception {
    public ZoroException(ZoroStatus status, string message) : base(message) { Status = status; }
    public ZoroStatus Status { get; private set; }
}

// What the headers of a file say, and whether each reading takes it.
[StructLayout(LayoutKind.Sequential)]
struct ZoroInfo {
    public UIntPtr StructSize;  // set to the struct's size before a call
    public int Width;
    public int Height;
    public int Depth;
    public int TopDown;
    public uint Compression;
    public uint HeaderSize;
    public ZoroStatus Full;
    public ZoroStatus Contract;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 128)]
    public byte[] FullReason;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 128)]
    public byte[] ContractReason;
}

static class Zoro {
    const int Rgb = 0;
    const int EdgesZeros = 1;
    const int ReasonSize = 1024;

    [StructLayout(LayoutKind.Sequential)]
    struct Options {
        public UIntPtr StructSize;
        public int Reading;
        public int FailOnCut;
        public long MaxPixels;
        public long MaxBytes;
        public IntPtr Progress;
        public IntPtr Context;
        public IntPtr Reason;
        public UIntPtr ReasonSize;
    }

    // The _w functions take UTF-16 paths, which CharSet.Unicode hands over as they are, so
    // names outside ASCII need no help from Mono's own encodings.
    [DllImport("zoro", CharSet = CharSet.Unicode)]
    static extern ZoroStatus zoro_info_of_w(string path, ref ZoroInfo info, ref Options options);

    [DllImport("zoro", CharSet = CharSet.Unicode)]
    static extern ZoroStatus zoro_crop_w(string source, string destination, int width, int height,
                                         int left, int top, ref Options options);

    [DllImport("zoro", CharSet = CharSet.Unicode)]
    static extern ZoroStatus zoro_read_region_w(string source, int width, int height, int left,
                                                int top, int layout, int edges, [Out] byte[] pixels,
                                                IntPtr stride, IntPtr madeWidth, IntPtr madeHeight,
                                                ref Options options);

    [DllImport("zoro")]
    static extern IntPtr zoro_status_text(ZoroStatus status);

    delegate ZoroStatus Invocation(ref Options options);

    // The library's texts are UTF-8; a reason may end inside a character where its buffer
    // ran out, which the decoder replaces.
    public static string Utf8(byte[] bytes) {
        int length = Array.IndexOf(bytes, (byte)0);
        return Encoding.UTF8.GetString(bytes, 0, length < 0 ? bytes.Length : length);
    }

    static string Utf8(IntPtr text) {
        int length = 0;
        while (Marshal.ReadByte(text, length) != 0) {
            ++length;
        }
        byte[] bytes = new byte[length];
        Marshal.Copy(text, bytes, 0, length);
        return Encoding.UTF8.GetString(bytes);
    }

    public static string Text(ZoroStatus status) { return Utf8(zoro_status_text(status)); }

    // Runs one call with a reason buffer and turns a failure into an exception. Returns the
    // reason of a warning, or null.
    static string Run(string source, Invocation invocation) {
        Options options = new Options();
        options.StructSize = (UIntPtr)Marshal.SizeOf(typeof(Options));
        options.Reason = Marshal.AllocHGlobal(ReasonSize);
        try {
            Marshal.WriteByte(options.Reason, 0);
            options.ReasonSize = (UIntPtr)ReasonSize;
            ZoroStatus status = invocation(ref options);
            string reason = Utf8(options.Reason);
            if (status == ZoroStatus.NoSuchFile) {
                throw new FileNotFoundException(reason != "" ? reason : Text(status), source);
            }
            if (status < ZoroStatus.Ok) {
                throw new ZoroException(status, reason != "" ? reason : Text(status));
            }
            return status == ZoroStatus.Ok ? null : reason;
        } finally {
            Marshal.FreeHGlobal(options.Reason);
        }
    }

    public static ZoroInfo InfoOf(string path) {
        ZoroInfo info = new ZoroInfo();
        info.StructSize = (UIntPtr)Marshal.SizeOf(typeof(ZoroInfo));
        Run(path, (ref Options options) => zoro_info_of_w(path, ref info, ref options));
        return info;
    }

    // Returns the reason of a warning, or null; the file is written either way.
    public static string Crop(string source, string destination, int width, int height, int left,
                              int top) {
        return Run(source, (ref Options options) => zoro_crop_w(source, destination, width, height,
                                                                left, top, ref options));
    }

    // Rows of width * 3 bytes, top row first; `warning` receives the reason of a warning.
    public static byte[] ReadRegion(string source, int left, int top, int width, int height,
                                    out string warning) {
        // A size below 1 x 1 is left to the library to refuse, with its reason.
        long stride = width > 0 ? width * 3L : 0;
        long size = height > 0 ? stride * height : 0;
        if (size > int.MaxValue) {
            throw new ZoroException(ZoroStatus.NoMemory, Text(ZoroStatus.NoMemory) + ": " + width +
                                                             " x " + height + " pixels");
        }
        byte[] pixels = new byte[size];
        warning = Run(source, (ref Options options) => zoro_read_region_w(
                                  source, width, height, left, top, Rgb, EdgesZeros, pixels,
                                  new IntPtr(stride), IntPtr.Zero, IntPtr.Zero, ref options));
        return pixels;
    }
}

static class ZoroRegion {
    const string Usage = "usage: ZoroRegion.exe SOURCE WIDTH HEIGHT LEFT TOP";

    static int Main(string[] args) {
        if (args.Length != 5) {
            Console.Error.WriteLine(Usage);
            return 2;
        }
        string[] names = { "WIDTH", "HEIGHT", "LEFT", "TOP" };
        int[] numbers = new int[4];
        for (int i = 0; i < 4; ++i) {
            // Digits with an optional sign only: no spaces, separators or exponents.
            if (!int.TryParse(args[1 + i], NumberStyles.AllowLeadingSign,
                              CultureInfo.InvariantCulture, out numbers[i])) {
                Console.Error.WriteLine(
                    "ZoroRegion: {0} must be a whole number from -2147483648 to 2147483647, " +
                        "not \"{1}\"\n{2}",
                    names[i], args[1 + i], Usage);
                return 2;
            }
        }
        try {
            string warning;
            byte[] pixels = Zoro.ReadRegion(args[0], numbers[2], numbers[3], numbers[0], numbers[1],
                                            out warning);
            if (warning != null) {
                Console.Error.WriteLine("ZoroRegion: warning: {0}", warning);
            }
            Console.WriteLine("{0}x{1}, top-left {2} {3} {4}", numbers[0], numbers[1], pixels[0],
                              pixels[1], pixels[2]);
            return 0;
        } catch (FileNotFoundException error) {
            Console.Error.WriteLine("ZoroRegion: {0}", error.Message);
            return 1;
        } catch (ZoroException error) {
            Console.Error.WriteLine("ZoroRegion: {0}", error.Message);
            return 1;
        }
    }
}
