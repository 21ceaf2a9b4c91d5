/*
 * Registers the BMP, crop and row-codec benchmarks before Initialize, so its flags and filters
 * choose among all of them.
 */
#include "bench/bench_files.h"

int main(int argc, char** argv) {
    zoro::RegisterBmpBenchmarks();
    zoro::RegisterCropBenchmarks();
    zoro::RegisterRowCodecBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
