// bmptool without surprises: what a newcomer meets at the edges of each command, the
// warnings it gives, the refusals it makes before anything is written, and one line for
// each cause of a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "regions/region_engine.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "tools/bmptool_runs.h"

namespace zoro {
namespace {

namespace fs = std::filesystem;

// Every test starts from two files in the scratch folder: source_, a 13 x 7 picture at 24 bits,
// and cut_, a BMP whose bytes stop partway through its pixel rows.
class BmptoolSurprises : public BmptoolTest {
  protected:
    void SetUp() override {
        BitmapImage image;
        Paint(image, 24, 13, 7);  // a colour for each pixel
        ASSERT_TRUE(image.SaveToFile(source_.c_str()));
        // Four rows of three, cut after the first whole row and part of the next.
        Bytes cut = BuildBmp24({Row(0), Row(1), Row(2), Row(3)});
        // A row of three 24-bit pixels is 9 bytes padded to 12, a multiple of 4; keeping 5 bytes
        // past that leaves one of four rows whole, the '1 of 4 rows' that
        // CutSourcesAreWarnedOfOrRefused expects.
        cut.resize(54 + 12 + 5);
        WriteBytes(cut_, cut);
    }

    // Green carries the row number while blue and red step with the column, so no two of the
    // twelve pixels are alike.
    static std::vector<Pixel> Row(std::uint8_t y) {
        return {Pixel{1, y, 0, 0}, Pixel{2, y, 1, 0}, Pixel{3, y, 2, 0}};
    }

    void WriteText(const std::string& path, const std::string& text) {
        WriteBytes(path, Bytes(text.begin(), text.end()));
    }

    // The single crop's file of a rectangle, by the library's reading.
    Bytes Cropped(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t top) {
        // Each call runs bmptool crop into the same reference.bmp, overwriting the one before, and
        // returns its bytes so that tiles and standard output can be held to it byte for byte.
        const std::string path = dir_.File("reference.bmp");
        EXPECT_EQ(Run({"crop", source_, path, std::to_string(width), std::to_string(height),
                       std::to_string(left), std::to_string(top)})
                      .status,
                  0);
        return ReadBytes(path);
    }

    const std::string cut_ = dir_.File("cut.bmp");
};

// Every word is followed by a space, the last one included; the result only labels SCOPED_TRACE.
std::string Joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += word + " ";
    }
    return line;
}

// The files under `folder`, by their paths inside it.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // An error, such as a folder that does not exist, ends the walk without throwing, so a missing
    // folder gives an empty list; folders themselves are never listed.
    for (fs::recursive_directory_iterator at(folder, error), end; !error && at != end;
         at.increment(error)) {
        if (at->is_regular_file()) {
            files.push_back(fs::relative(at->path(), folder).string());
        }
    }
    // Sorted so that the comparison does not depend on the order the directory iterator yields
    // entries in.
    std::sort(files.begin(), files.end());
    return files;
}

// 13 x 7 in tiles of 5: rows 0 and 1 (tops 0 and 5), columns 0 to 2 (lefts 0, 5 and 10).
TEST_F(BmptoolSurprises, TileNamesArePaddedMakeTheirSubfoldersAndStayInOutdir) {
    const std::string folder = dir_.File("tiles");
    const struct {
        std::string pattern;
        std::vector<std::string> files;
    } named[] = {
        {"r{row:03}/c{column:02}.bmp",
         {"r000/c00.bmp", "r000/c01.bmp", "r000/c02.bmp", "r001/c00.bmp", "r001/c01.bmp",
          "r001/c02.bmp"}},
        {"{top:02}_{left:03}.bmp",
         {"00_000.bmp", "00_005.bmp", "00_010.bmp", "05_000.bmp", "05_005.bmp", "05_010.bmp"}},
        {"a/b/{row}{column:01}", {"a/b/00", "a/b/01", "a/b/02", "a/b/10", "a/b/11", "a/b/12"}},
    };
    // The folder is removed before each pattern so that files left by the previous pattern are not
    // counted.
    for (const auto& c : named) {
        SCOPED_TRACE(c.pattern);
        fs::remove_all(folder);
        ExpectSilentSuccess(Run({"tile", source_, folder, "--size", "5", "--name", c.pattern}));
        EXPECT_EQ(FilesUnder(folder), c.files);
    }
    // The tile at row 1, column 2 starts at left 10, top 5, so only 3 x 2 pixels of the 13 x 7
    // picture remain; without --pad it must be the very file crop writes for that rectangle.
    EXPECT_EQ(ReadBytes(folder + "/a/b/12"), Cropped(3, 2, 10, 5));

    const struct {
        std::string pattern;
        std::string reason;
    } refused[] = {
        {"{col}.bmp", "'{col}' in the name pattern is not a placeholder; use {row}, {column}"},
        {"r{row:3}.bmp", "'{row:3}' in the name pattern: zero padding is written as {row:0N}"},
        {"{row:011}{column}", "'{row:011}' in the name pattern: zero padding"},
        {"{row:0x}{column}", "'{row:0x}' in the name pattern: zero padding"},
        {"r{row-{column}", "the name pattern has a '{' without its '}'"},
        {"r}{row}{column}", "the name pattern has a '}' without its '{'"},
        {"../{row}-{column}.bmp", "leads out of the tiles' folder through '..'"},
        {"in/../../{row}-{column}", "leads out of the tiles' folder through '..'"},
        {"/tmp/{row}-{column}.bmp", "is absolute; tiles are named inside their folder"},
        {"{row}/{column}/", "ends in a folder, not a file name"},
        {"{row}.bmp", "the name pattern gives two tiles the same name '0.bmp'"},
    };
    // Removed once: no refused pattern may make the folder, so it stays absent through the whole
    // loop.
    fs::remove_all(folder);
    // With three columns, '{row}.bmp' names every tile of row 0 '0.bmp', the clash the last case
    // expects.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.pattern);
        // Every refused pattern is a usage error, status 2, given before any tile is written.
        ExpectFailure(Run({"tile", source_, folder, "--size", "5", "--name", c.pattern}), 2,
                      c.reason);
        EXPECT_FALSE(fs::exists(folder));
        // dir_/0-0.bmp is where '../{row}-{column}.bmp' would put its first tile, so its absence
        // shows nothing escaped the folder.
        EXPECT_FALSE(fs::exists(dir_.File("0-0.bmp")));
    }
}

// Tiles cut at the picture's edge are judged by the size they are written at: only padded
// ones can pass the pixel limit.
TEST_F(BmptoolSurprises, TheLimitIsJudgedOnEachTileAsWritten) {
    const std::string folder = dir_.File("tiles");
    // 16385 squared is 268468225, above 268435456, but the single tile is cut to the picture's 13
    // x 7 and so passes the limit.
    ExpectSilentSuccess(Run({"tile", source_, folder, "--size", "16385"}));
    EXPECT_EQ(ReadBytes(folder + "/tile-0-0.bmp"), Cropped(13, 7, 0, 0));
    fs::remove_all(folder);
    // Reduced by 3, the 13 x 7 picture is 5 x 3; tiles 16385 wide and 2 high give one column and
    // two rows.
    ExpectSilentSuccess(Run({"tile", source_, folder, "--size", "16385x2", "--reduce", "3"}));
    EXPECT_EQ(FilesUnder(folder).size(), 2u);  // 5 x 3 reduced: rows 0 and 2

    fs::remove_all(folder);
    // With --pad the tile would be written at the full 16385 x 16385, so the run fails with status
    // 1 and leaves no file.
    ExpectFailure(Run({"tile", source_, folder, "--size", "16385", "--pad"}), 1,
                  "is more than the 268435456 pixels an image may hold");
    EXPECT_EQ(FilesUnder(folder).size(), 0u);
}

// However many requests share a cause, it is said once, with how many it failed.
TEST_F(BmptoolSurprises, EachCauseOfFailureIsSaidOnce) {
    const std::string folder = dir_.File("tiles");
    // Each of the six tile names of a 13 x 7 picture in tiles of 5 is taken by a folder, so every
    // write fails for the same cause.
    for (const char* name : {"0-0", "0-1", "0-2", "1-0", "1-1", "1-2"}) {
        fs::create_directories(folder + "/tile-" + name + ".bmp");  // every tile's name taken
    }
    // One line names the first file and counts the other five rather than repeating the cause six
    // times.
    ExpectFailure(Run({"tile", source_, folder, "--size", "5"}), 1,
                  "cannot write '" + folder + "/tile-0-0.bmp' and 5 other files in '" + folder +
                      "': it is a folder");

    const std::string list = dir_.File("list.txt");
    const std::string none = dir_.File("none");
    WriteText(list, "20000 20000 0 0 " + dir_.File("a.bmp") + "\n1 1 0 0 " + none +
                        "/b.bmp\n20000 20000 0 0 " + dir_.File("c.bmp") + "\n1 1 0 0 " + none +
                        "/d.bmp\n20000 20000 0 0 " + dir_.File("e.bmp") + "\n1 1 0 0 " +
                        dir_.File("f.bmp") + "\n");
    const Outcome outcome = Run({"crop", source_, "--regions", list});
    EXPECT_EQ(outcome.status, 1);
    // Both causes appear once each, in the order of their first lines; 'files' or 'file' follows
    // the count, and the write failure ends with the system's own error text.
    EXPECT_EQ(outcome.err, "bmptool crop: '" + dir_.File("a.bmp") +
                               "' and 2 other files: each rectangle is more than the 268435456 "
                               "pixels an image may hold\n"
                               "bmptool crop: cannot write '" +
                               none + "/b.bmp' and 1 other file in '" + none +
                               "': No such file or directory\n");
    // The other lines' failures do not stop the one good rectangle from being written, though the
    // run's status is 1.
    EXPECT_TRUE(fs::exists(dir_.File("f.bmp")));
}

TEST_F(BmptoolSurprises, RescaleRefusesValuesThatGiveNoPicture) {
    // Zero and negative values for the P, W, h and F modes each get status 2 before output_ is
    // made.
    for (const auto& [mode, value] : std::vector<std::pair<std::string, std::string>>{
             {"P", "0"}, {"P", "-50"}, {"W", "0"}, {"h", "-1"}, {"F", "0"}}) {
        SCOPED_TRACE(mode + " " + value);
        ExpectFailure(Run({"rescale", source_, output_, mode, value}), 2,
                      "VALUE must be 1 or more, not '" + value + "'");
        EXPECT_FALSE(fs::exists(output_));
    }
    ExpectSilentSuccess(Run({"rescale", source_, output_, "P", "1"}));  // each side at least 1
}

// Every command that reads pixels warns of a source that ends before its pixel data does,
// and with --fail-on-cut refuses it and writes nothing.
TEST_F(BmptoolSurprises, CutSourcesAreWarnedOfOrRefused) {
    const std::string list = dir_.File("list.txt");
    const std::string folder = dir_.File("tiles");
    // The list holds one 2 x 2 rectangle, so --regions takes the same cut source as the plain
    // crop.
    WriteText(list, "2 2 0 0 " + output_ + "\n");
    const std::vector<std::vector<std::string>> commands = {
        {"crop", cut_, output_, "2", "2", "0", "0"},
        {"crop", "--reading", "contract", cut_, output_, "2", "2", "0", "0"},
        {"crop", cut_, output_, "2", "2", "0", "0", "--reduce", "2"},
        {"crop", cut_, "--regions", list},
        {"tile", cut_, folder, "--size", "2"},
        {"thumbnail", cut_, output_, "--size", "2"},
        {"convert", cut_, output_, "--depth", "8"},
        {"rescale", cut_, output_, "P", "50"},
        {"pyramid", cut_, folder, "--format", "bmp"},
    };
    // The cut_ file from SetUp keeps one whole row out of four.
    const std::string said = "'" + cut_ + "' ends before its pixel data does: it holds 1 of 4 rows";
    // A snapshot of the scratch folder: each warned run must add to it, and each refused run must
    // leave it exactly as it was.
    const std::vector<std::string> before = Listing(dir_.Path());
    for (std::vector<std::string> command : commands) {
        SCOPED_TRACE(Joined(command));
        const Outcome warned = Run(command);
        EXPECT_EQ(warned.status, 0);
        EXPECT_EQ(warned.err.rfind("bmptool " + command[0] + ": warning: " + said, 0), 0u)
            << warned.err;
        // The warning does not stop the command; it still writes its output.
        EXPECT_NE(Listing(dir_.Path()), before);

        // Entries the warned run added are removed, so the refused run with --fail-on-cut is
        // judged against the same snapshot.
        for (const std::string& name : Listing(dir_.Path())) {
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                fs::remove_all(dir_.File(name));
            }
        }
        command.push_back("--fail-on-cut");
        // The refusal repeats the warning's words, adds 'in full' and says nothing was written,
        // which the listing check below confirms.
        ExpectFailure(Run(command), 1, said + " in full; nothing was written (--fail-on-cut)");
        EXPECT_EQ(Listing(dir_.Path()), before);
    }
    // info reports the cut in its text; its JSON gives both counts under cutShort, and a whole
    // file has no such key.
    EXPECT_NE(Run({"info", cut_})
                  .out.find("\n  cut short: it holds 1 of 4 rows in full; the "
                            "other rows are white\n"),
              std::string::npos);
    EXPECT_NE(
        Run({"info", "--json", cut_}).out.find("\"cutShort\": {\"rowsHeld\": 1, \"rows\": 4}"),
        std::string::npos);
    EXPECT_EQ(Run({"info", "--json", source_}).out.find("cutShort"), std::string::npos);
}

// -v of a run of files is one line: how many of them were written, where, and their sizes.
TEST_F(BmptoolSurprises, RunsOfFilesSayWhatTheyWroteInOneLine) {
    const std::string folder = dir_.File("tiles");
    // Six tiles of 13 x 7 in 5s range from the 3 x 2 corner tile (13 - 10 by 7 - 5) to the full 5
    // x 5.
    Outcome outcome = Run({"tile", source_, folder, "--size", "5", "-v"});
    EXPECT_EQ(outcome.out, "wrote 6 of 6 files in '" + folder +
                               "': 3 x 2 to 5 x 5 pixels at 24 bits per pixel\n");
    const std::string list = dir_.File("list.txt");
    WriteText(list, "2 2 0 0 " + dir_.File("a.bmp") + "\n2 2 1 1 " + dir_.File("b.bmp") +
                        "\n2 2 0 0 " + dir_.File("none/c.bmp") + "\n");
    // The third line's folder does not exist, so the status is 1, yet -v still counts the two
    // written and, as both are 2 x 2, gives one size with 'each'.
    outcome = Run({"crop", source_, "--regions", list, "-v"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "wrote 2 of 3 files: 2 x 2 pixels each at 24 bits per pixel\n");
}

// A --regions list must be a file or a pipe that ends its lines; nothing is written when it
// is not.
TEST_F(BmptoolSurprises, RegionListsThatCannotBeReadWholeAreRefused) {
    const std::string longLine = dir_.File("long.txt");
    // The numbers, the path and 5000 spaces together pass the 4096-byte line limit.
    WriteText(longLine, "1 1 0 0 " + output_ + std::string(5000, ' ') + "\n");
    const struct {
        std::string list;
        std::string input;  // the file on standard input
        std::string reason;
    } cases[] = {
        {dir_.Path().string(), "", "'" + dir_.Path().string() + "' is a folder, not a list"},
        {"/dev/zero", "", "'/dev/zero' is not a regular file or a pipe"},
        {dir_.File("missing.txt"), "", "No such file or directory"},
        {longLine, "", "'" + longLine + "' line 1 is longer than 4096 bytes; nothing was written"},
        {"-", "/dev/zero", "standard input line 1 is longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ExpectFailure(Run({"crop", source_, "--regions", c.list}, c.input), 1, c.reason);
        EXPECT_FALSE(fs::exists(output_));
    }
    // A line of the longest length is read.
    const std::string name = "1 1 0 0 " + output_;
    // Padded with spaces to exactly 4096 bytes before the newline; since output_ appears, the
    // trailing spaces are not taken as part of the file name.
    WriteText(longLine, name + std::string(4096 - name.size(), ' ') + "\n");
    ExpectSilentSuccess(Run({"crop", source_, "--regions", longLine}));
    EXPECT_TRUE(fs::exists(output_));
}

// Two lines that write one file are refused before anything is written, by their names or,
// where they can be told, by the file they name.
TEST_F(BmptoolSurprises, RegionListsThatWriteOneFileTwiceAreRefused) {
    const std::string a = dir_.File("a.bmp");
    const std::string kept = dir_.File("kept.bmp");
    // kept holds 'old' and link.bmp is a second hard link to it, so two names in the list reach
    // one existing file.
    WriteText(kept, "old");
    fs::create_hard_link(kept, dir_.File("link.bmp"));
    std::string many;
    // Two thousand identical lines: the clash is still named by its first two lines.
    for (int i = 0; i < 2000; ++i) {
        many += "1 1 0 0 " + a + "\n";
    }
    const struct {
        std::string lines;
        std::string reason;
    } cases[] = {
        {"1 1 0 0 " + a + "\n1 1 0 0 " + dir_.File("b.bmp") + "\n# note\n2 2 0 0 " + a + "\n",
         "lines 1 and 4 both write '" + a + "'"},
        {"1 1 0 0 " + a + "\n1 1 0 0 " + dir_.Path().string() + "/./a.bmp\n",
         "lines 1 and 2 both write '" + a + "' (as '" + dir_.Path().string() + "/./a.bmp')"},
        {"1 1 0 0 " + kept + "\n1 1 0 0 " + dir_.File("link.bmp") + "\n",
         "lines 1 and 2 both write '" + kept + "'"},
        {many, "lines 1 and 2 both write '" + a + "'"},
    };
    // Each clash is a usage error, status 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        WriteText(dir_.File("list.txt"), c.lines);
        ExpectFailure(Run({"crop", source_, "--regions", dir_.File("list.txt")}), 2, c.reason);
        // Neither a.bmp nor b.bmp exists afterwards, even where earlier lines alone were fine, and
        // kept still reads 'old': the list is refused before any file is touched.
        EXPECT_FALSE(fs::exists(a));
        EXPECT_FALSE(fs::exists(dir_.File("b.bmp")));
        EXPECT_EQ(ReadBytes(kept), (Bytes{'o', 'l', 'd'}));
    }
}

// Devices and standard output are written where they stand; "-" is standard output, which
// here is a regular file, as after "> f".
TEST_F(BmptoolSurprises, DevicesAndStandardOutputAreWrittenInPlace) {
    // /dev/null takes the written bytes in place, by either reading and by convert.
    ExpectSilentSuccess(Run({"crop", source_, "/dev/null", "3", "2", "1", "1"}));
    ExpectSilentSuccess(
        Run({"crop", "--reading", "contract", source_, "/dev/null", "3", "2", "1", "1"}));
    ExpectSilentSuccess(Run({"convert", source_, "/dev/null", "--depth", "8"}));
    const Bytes crop = Cropped(3, 2, 1, 1);
    // RunProgram sends standard output to program-out.txt, a regular file; both names must put
    // there exactly the bytes an ordinary crop writes.
    for (const std::string name : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(name);
        Outcome outcome = Run({"crop", source_, name, "3", "2", "1", "1"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, std::string(crop.begin(), crop.end()));
        outcome = Run({"crop", "--reading", "contract", source_, name, "3", "2", "1", "1"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, std::string(crop.begin(), crop.end()));
    }
    ExpectSilentSuccess(Run({"convert", source_, output_, "--depth", "4"}));
    const Bytes converted = ReadBytes(output_);
    // With the picture on standard output, the -v line goes to standard error and names
    // '/dev/stdout' even when '-' was given.
    const Outcome outcome = Run({"convert", source_, "-", "--depth", "4", "-v"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, std::string(converted.begin(), converted.end()));
    EXPECT_EQ(outcome.err, "wrote '/dev/stdout': 13 x 7 pixels at 4 bits per pixel\n");
    // No entry with '.tmp' in its name may remain in the scratch folder after these writes in
    // place.
    for (const std::string& name : Listing(dir_.Path())) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// A rectangle that gives none of the picture, or no picture at all, is warned of.
TEST_F(BmptoolSurprises, RectanglesOutsideThePictureOrBelowOnePixelAreWarnedOf) {
    // The source is 13 x 7, so a left of 13, or a top of -2 for two rows, lies wholly outside it.
    const std::string outside =
        "the rectangle lies wholly outside the 13 x 7 picture, so it holds ";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {{"3", "2", "13", "0"},
         0,
         "warning: '" + output_ + "': " + outside + "only the picture's edge pixels\n"},
        {{"3", "2", "0", "-2", "--reading", "contract"},  // the module's crop
         0,
         "warning: '" + output_ + "': " + outside + "only the picture's edge pixels\n"},
        {{"0", "2", "0", "0", "--reading", "contract"},
         0,
         "a WIDTH or HEIGHT below 1 gives a 1 x 1 file of one white pixel\n"},
        {{"3", "2", "-3", "-2", "--edges", "zeros"},
         0,
         "warning: '" + output_ + "': " + outside + "only zeros\n"},
        {{"3", "2", "0", "7", "--edges", "cut"}, 1, "the rectangle lies outside the picture\n"},
        {{"0", "2", "0", "0"},
         0,
         "a WIDTH or HEIGHT below 1 gives a 1 x 1 file of one white pixel\n"},
        {{"3", "2", "2", "2"}, 0, ""},
    };
    // Only the last case, 3 x 2 at (2, 2), lies inside the picture and must print nothing; the cut
    // rule alone turns an outside rectangle into a failure, status 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        std::vector<std::string> arguments = {"crop", source_, output_};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, c.status);
        // For empty stderr, find gives npos and size() - 1 wraps to the same npos, so this also
        // holds when nothing was printed.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1);  // one line, or none
        EXPECT_TRUE(c.err.empty() ? outcome.err.empty()
                                  : outcome.err.find(c.err) != std::string::npos)
            << outcome.err;
    }
    WriteText(dir_.File("list.txt"), "1 1 -5 0 " + dir_.File("a.bmp") + "\n1 1 2 2 " +
                                         dir_.File("b.bmp") + "\n1 1 0 99 " + dir_.File("c.bmp") +
                                         "\n");
    const Outcome outcome = Run({"crop", source_, "--regions", dir_.File("list.txt")});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "bmptool crop: warning: line 1, '" + dir_.File("a.bmp") +
                               "' and 1 other: " + outside + "only the picture's edge pixels\n");
}

TEST_F(BmptoolSurprises, Wording) {
    // '1 bit' is singular, where other depths print 'bits'.
    Outcome outcome = Run({"convert", source_, output_, "--depth", "1", "-v"});
    EXPECT_EQ(outcome.out, "wrote '" + output_ + "': 13 x 7 pixels at 1 bit per pixel\n");
    // Every convert failure says that nothing was written.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"convert", dir_.File("missing.bmp"), output_, "--depth", "8"},
          std::vector<std::string>{"convert", source_, dir_.File("none/x.bmp"), "--depth", "8"},
          std::vector<std::string>{"convert", "/dev/zero", output_, "--depth", "8"}}) {
        // A missing source, a missing output folder and a device as source each fail with status 1
        // and a message ending in '; nothing was written'.
        ExpectFailure(Run(arguments), 1, "; nothing was written\n");
    }
    // An empty reason matches any message, so only the status, the empty standard output and the
    // single error line are checked here.
    ExpectFailure(Run({"tile", source_, output_, "--size", "5"}), 1, "");
    // With a file now at output_, tile must say that a file stands where its folder would be made.
    WriteText(output_, "in the way");
    ExpectFailure(Run({"tile", source_, output_, "--size", "5"}), 1,
                  "cannot make the folder '" + output_ + "': a file of that name is in the way");
}

// The colour-space type by name where it has one, else in hexadecimal; JSON keeps the
// number and adds the name.
TEST_F(BmptoolSurprises, InfoNamesTheColourSpaceType) {
    BmpHeaders headers;
    // A default headers block is grown into a V4 one: the low byte at offset 14, the info header's
    // size, becomes 108, and offset 10, where pixel data begins, moves past the larger header.
    Bytes bytes = headers.ToBytes();
    bytes[14] = 108;  // a V4 header: the 40 bytes, four masks, the type and its endpoints
    bytes[10] = 14 + 108;
    // 68 zero bytes after the first 40 of the info header make room for the V4 fields.
    bytes.insert(bytes.begin() + 54, 108 - 40, 0);
    // Four bytes of pixel data follow the headers; resize pads or cuts the rest to that.
    bytes.resize(14 + 108 + 4, 0);
    const struct {
        std::uint32_t type;
        std::string text;
        std::string json;
    } cases[] = {
        {0, "calibrated RGB (0x00000000)", "0, \"bV4CSTypeName\": \"calibrated RGB\""},
        {0x73524742, "sRGB (0x73524742)", "1934772034, \"bV4CSTypeName\": \"sRGB\""},
        {0x57696E20, "Windows (0x57696E20)", "1466527264, \"bV4CSTypeName\": \"Windows\""},
        {0x4C494E4B, "linked profile (0x4C494E4B)",
         "1279872587, \"bV4CSTypeName\": \"linked profile\""},
        {0x4D424544, "embedded profile (0x4D424544)",
         "1296188740, \"bV4CSTypeName\": \"embedded profile\""},
        {0x12345678, "0x12345678", "305419896, \"bV4RedX\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Offset 70 is 14 + 40 + 16, the colour-space type after the four masks, written low byte
        // first.
        for (int i = 0; i < 4; ++i) {
            bytes[70 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.type >> (8 * i));
        }
        WriteBytes(source_, bytes);
        // The text line gives the name with the hexadecimal number in brackets, or the number
        // alone when it has no name.
        const Outcome text = Run({"info", source_});
        EXPECT_NE(text.out.find("\n  bV4CSType        " + c.text + "\n"), std::string::npos)
            << text.out;
        const Outcome json = Run({"info", "--json", source_});
        // For the unnamed type the JSON goes straight from the number to the next field, bV4RedX,
        // so no name key is added.
        EXPECT_NE(json.out.find("\"bV4CSType\": " + c.json), std::string::npos) << json.out;
    }
}

// The pixels of a rectangle as the engine gives them to memory, and its size.
std::vector<Pixel> EnginePixels(const std::string& source, RegionRequest request,
                                std::int32_t& width, std::int32_t& height) {
    // The buffer holds the whole requested rectangle at 4 bytes a pixel in BGRA order, one row
    // every request.width pixels.
    std::vector<Pixel> pixels(static_cast<std::size_t>(request.width) *
                              static_cast<std::size_t>(request.height));
    request.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    request.stride = 4 * std::int64_t{request.width};
    request.layout = PixelLayout::kBgra;
    RegionOutcome outcome;
    // One request with default options; the outcome reports the size actually given, which the cut
    // rule can make smaller than asked.
    CutRegions(source.c_str(), &request, &outcome, 1, RegionOptions{});
    width = outcome.width;
    height = outcome.height;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The engine's rows are request.width pixels apart; pixel i is read from row i / width, column
    // i % width of that layout, so with 3 of 5 columns given, i = 3 reads index 5.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = pixels[static_cast<std::size_t>((i / static_cast<std::size_t>(width)) *
                                                        static_cast<std::size_t>(request.width) +
                                                    i % static_cast<std::size_t>(width))];
        // Alpha is zeroed so that only colour is compared; the files bmptool writes are read back
        // with alpha zeroed as well.
        pixels[i].alpha = 0;
    }
    return pixels;
}

void ExpectEnginePixels(const std::string& file, const std::string& source,
                        const RegionRequest& request) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::vector<Pixel> want = EnginePixels(source, request, width, height);
    BitmapImage made;
    // The file is read with the full reading, and its size must match the engine's before any
    // pixel is compared.
    ASSERT_TRUE(made.LoadFromFile(file.c_str(), Reading::kFull)) << file;
    ASSERT_EQ(made.Width(), width);
    ASSERT_EQ(made.Height(), height);
    std::vector<Pixel> got;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            got.push_back(made.PixelAt(x, y));
            got.back().alpha = 0;
        }
    }
    EXPECT_EQ(got, want) << file;
}

RegionRequest Rectangle(std::int32_t width, std::int32_t height, std::int32_t left,
                        std::int32_t top, EdgeRule rule) {
    // Only the rectangle and edge rule are set; every other field keeps RegionRequest's defaults.
    RegionRequest request;
    request.width = width;
    request.height = height;
    request.left = left;
    request.top = top;
    request.edges = rule;
    return request;
}

// crop --edges and tile --edges give, rule by rule, what the engine gives in memory.
TEST_F(BmptoolSurprises, EdgeRulesGiveWhatTheEngineGives) {
    const std::pair<const char*, EdgeRule> rules[] = {
        {"repeat", EdgeRule::kRepeat}, {"cut", EdgeRule::kCut}, {"zeros", EdgeRule::kZeros}};
    // The first rectangle overhangs the top-left corner, the second the bottom-right (columns 10
    // to 14, rows 5 to 8 of a 13 x 7 picture), and the third lies wholly outside.
    const std::int32_t rectangles[][4] = {{6, 5, -2, -1}, {5, 4, 10, 5}, {4, 3, 20, 9}};
    const std::string folder = dir_.File("tiles");
    for (const auto& [name, rule] : rules) {
        SCOPED_TRACE(name);
        for (const auto& [width, height, left, top] : rectangles) {
            const Outcome outcome =
                Run({"crop", source_, output_, std::to_string(width), std::to_string(height),
                     std::to_string(left), std::to_string(top), "--edges", name});
            // Under the cut rule the third rectangle, starting at column 20, keeps no pixels, so
            // the crop fails; of the three, only it has left >= 13.
            if (rule == EdgeRule::kCut && left >= 13) {
                EXPECT_EQ(outcome.status, 1);  // nothing of it left
                continue;
            }
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            ExpectEnginePixels(output_, source_, Rectangle(width, height, left, top, rule));
        }
        fs::remove_all(folder);
        // Each rule is also run through tile with tiles of 5, which gives 2 rows and 3 columns.
        ExpectSilentSuccess(Run({"tile", source_, folder, "--size", "5", "--edges", name}));
        for (std::int32_t row = 0; row < 2; ++row) {
            for (std::int32_t column = 0; column < 3; ++column) {
                // Each tile is held to a full 5 x 5 request at its corner, so edge tiles show the
                // rule just as crop does.
                ExpectEnginePixels(
                    folder + "/tile-" + std::to_string(row) + "-" + std::to_string(column) + ".bmp",
                    source_, Rectangle(5, 5, 5 * column, 5 * row, rule));
            }
        }
    }
    // --pad stands for the repeat rule, so pairing it with any other rule is a usage error.
    ExpectFailure(Run({"tile", source_, folder, "--size", "5", "--pad", "--edges", "cut"}), 2,
                  "--pad is '--edges repeat'");
    // An unknown rule name is a usage error that lists the three accepted names.
    ExpectFailure(Run({"crop", source_, output_, "1", "1", "0", "0", "--edges", "wrap"}), 2,
                  "--edges must be 'repeat', 'cut' or 'zeros', not 'wrap'");
}

}  // namespace
}  // namespace zoro
