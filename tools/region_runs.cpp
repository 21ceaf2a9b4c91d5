#include "tools/region_runs.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "image/bitmap_image.h"
#include "regions/region_engine.h"
#include "tools/command_line.h"
#include "tools/destination_checks.h"
#include "tools/progress_bar.h"

namespace zoro {

namespace {

std::string Reason(const RegionJob& job, const RegionOutcome& outcome) {
    const RegionRequest& r = job.request;
    switch (outcome.status) {
        case RegionStatus::kFailed:
            return ReasonNotWritten(job.destination, outcome.error);
        case RegionStatus::kInvalid:
            return Quoted(job.destination) + ": the rectangle of " + std::to_string(r.width) +
                   " x " + std::to_string(r.height) + " pixels" +
                   (r.reduction.factor > 1
                        ? " reduced by " + std::to_string(r.reduction.factor) + " is"
                        : " is") +
                   " more than the " + std::to_string(kMaxPixelCount) + " pixels an image may hold";
        case RegionStatus::kOutside:
            return Quoted(job.destination) + ": the rectangle lies outside the picture";
        default:
            return Quoted(job.destination) + ": not written";
    }
}

}  // namespace

int ServeRegions(std::string_view command, const std::string& source, std::vector<RegionJob>& jobs,
                 Reading reading, bool quiet, bool verbose) {
    std::vector<RegionRequest> requests;
    for (RegionJob& job : jobs) {
        job.request.path = job.destination.c_str();
        requests.push_back(job.request);
    }
    std::vector<RegionOutcome> outcomes(requests.size());
    ProgressBar bar(!quiet);
    RegionOptions options;
    options.reading = reading;
    options.progress = ProgressBar::Report;
    options.context = &bar;
    CutRegions(source.c_str(), requests.data(), outcomes.data(), requests.size(), options);
    int status = kExitSuccess;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (outcomes[i].status != RegionStatus::kDone) {
            status = ReportFailure(command, Reason(jobs[i], outcomes[i]));
        } else if (verbose) {
            std::printf("wrote %s: %d x %d pixels at %d bits per pixel\n",
                        Quoted(jobs[i].destination).c_str(), outcomes[i].width, outcomes[i].height,
                        outcomes[i].alpha ? 32 : 24);
        }
    }
    return status;
}

bool ReadRegionList(const std::string& file, std::vector<RegionJob>& jobs, std::string& error) {
    std::ifstream opened;
    if (file != "-") {
        opened.open(file);
        if (!opened) {
            error = "cannot read " + Quoted(file);
            return false;
        }
    }
    std::istream& in = file == "-" ? std::cin : opened;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string numbers[4];
        RegionJob job;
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
        if (!good || job.destination.empty()) {
            error = Quoted(file) + " line " + std::to_string(number) +
                    ": expected W H LEFT TOP DEST, whole numbers then a file name";
            return false;
        }
        jobs.push_back(job);
    }
    return true;
}

}  // namespace zoro
