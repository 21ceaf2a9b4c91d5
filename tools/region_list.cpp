#include "tools/region_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <system_error>

#include "tools/command_line.h"

namespace zoro {

namespace {

// A list that is not standard input must be something read once to its end.
std::string ReasonNotAList(const std::string& file) {
    struct stat info;
    if (::stat(file.c_str(), &info) != 0) {
        return "cannot read " + Quoted(file) + ": " + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return Quoted(file) + " is a folder, not a list of rectangles";
    }
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        return Quoted(file) + " is not a regular file or a pipe";
    }
    return {};
}

// Reads one line, without its end, of at most kLongestListLine bytes; false at the end of
// the file or, with `tooLong` set, at a longer line.
bool ReadLine(std::FILE* in, std::string& line, bool& tooLong) {
    line.clear();
    int c = 0;
    while ((c = std::getc(in)) != EOF && c != '\n') {
        if (line.size() == kLongestListLine) {
            tooLong = true;
            return false;
        }
        line += static_cast<char>(c);
    }
    return c != EOF || !line.empty();
}

// The request a line asks for; false when it is not "W H LEFT TOP DEST".
bool ParseLine(const std::string& line, RegionJob& job) {
    std::istringstream fields(line);
    std::string numbers[4];
    bool good = true;
    std::int32_t* targets[4] = {&job.request.width, &job.request.height, &job.request.left,
                                &job.request.top};
    for (int i = 0; i < 4; ++i) {
        good = good && static_cast<bool>(fields >> numbers[i]) &&
               ParseWholeNumber(numbers[i], *targets[i]);
    }
    std::getline(fields >> std::ws, job.destination);
    while (!job.destination.empty() &&
           (job.destination.back() == '\r' || job.destination.back() == ' ' ||
            job.destination.back() == '\t')) {
        job.destination.pop_back();
    }
    return good && !job.destination.empty();
}

// The lines of `in` as requests; the exit status.
int ReadLines(std::FILE* in, const std::string& label, std::vector<RegionJob>& jobs,
              std::string& error) {
    std::string line;
    bool tooLong = false;
    std::int64_t number = 1;
    for (; ReadLine(in, line, tooLong); ++number) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        RegionJob job;
        job.line = number;
        if (!ParseLine(line, job)) {
            error = label + " line " + std::to_string(number) +
                    ": expected W H LEFT TOP DEST, whole numbers then a file name";
            return kExitUsage;
        }
        if (jobs.size() == kMostRegions) {
            error = label + " lists more than " + std::to_string(kMostRegions) +
                    " rectangles; nothing was written";
            return kExitFailure;
        }
        jobs.push_back(std::move(job));
    }
    if (tooLong || std::ferror(in)) {
        error = tooLong ? label + " line " + std::to_string(number) + " is longer than " +
                              std::to_string(kLongestListLine) + " bytes; nothing was written"
                        : "cannot read " + label + "; nothing was written";
        return kExitFailure;
    }
    return kExitSuccess;
}

// What tells two destinations apart: the file itself where it exists, else the name with
// its folders resolved, else the name as given.
std::string IdentityOf(const std::string& destination) {
    struct stat info;
    if (::stat(destination.c_str(), &info) == 0) {
        return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(destination, error);
    const std::filesystem::path resolved =
        error ? absolute : std::filesystem::weakly_canonical(absolute, error);
    return "name " + (error ? destination : resolved.string());
}

// The first two lines that write one file, in the words of a usage error; empty when none
// do. One pass would write such a file twice, the second over the first.
std::string SameDestinations(const std::string& label, const std::vector<RegionJob>& jobs) {
    std::map<std::string, const RegionJob*> seen;
    for (const RegionJob& job : jobs) {
        const auto [at, added] = seen.emplace(IdentityOf(job.destination), &job);
        if (!added) {
            const RegionJob& first = *at->second;
            const bool same = first.destination == job.destination;
            return label + " lines " + std::to_string(first.line) + " and " +
                   std::to_string(job.line) + " both write " + Quoted(first.destination) +
                   (same ? std::string() : " (as " + Quoted(job.destination) + ")") +
                   "; nothing was written";
        }
    }
    return {};
}

}  // namespace

int ReadRegionList(const std::string& file, std::vector<RegionJob>& jobs, std::string& error) {
    const bool standardInput = file == "-";
    // Reasons name the list as the user knows it.
    const std::string label = standardInput ? "standard input" : Quoted(file);
    error = standardInput ? std::string() : ReasonNotAList(file);
    if (!error.empty()) {
        return kExitFailure;
    }
    std::FILE* in = standardInput ? stdin : std::fopen(file.c_str(), "r");
    if (in == nullptr) {
        error = "cannot read " + Quoted(file) + ": " + std::strerror(errno);
        return kExitFailure;
    }
    const int status = ReadLines(in, label, jobs, error);
    if (!standardInput) {
        std::fclose(in);
    }
    if (status != kExitSuccess) {
        return status;
    }
    error = SameDestinations(label, jobs);
    return error.empty() ? kExitSuccess : kExitUsage;
}

}  // namespace zoro
