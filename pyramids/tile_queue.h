// Tiles written on other threads while the pass goes on, since encoding PNG and JPEG costs
// more than making the levels. A tile handed over is copied into a free slot of a small
// pool, so the pass may overwrite its band at once; when every slot is taken, the caller
// writes the tile itself rather than wait, which keeps every processor busy. Memory is
// the slots: a few tiles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/threads.h"
#include "pyramids/tile_encoder.h"

namespace zoro {

class TileQueue final : public TileWriter {
  public:
    // Hands tiles of at most `side` x `side` picture pixels to `writer`, which must take
    // tiles from several threads at once, on `threads` threads.
    TileQueue(TileWriter& writer, std::int32_t side, std::int32_t threads) noexcept;
    TileQueue(const TileQueue&) = delete;
    TileQueue& operator=(const TileQueue&) = delete;
    ~TileQueue() { Finish(false); }

    // Starts the threads; false, and none running, without memory or threads.
    bool Start() noexcept;

    // False once a tile has failed.
    bool Write(const TileView& tile) noexcept override;

    // Waits for the threads, after they have written every tile handed over where `drain`,
    // else only those they hold; true when every tile handed over was written.
    bool Finish(bool drain) noexcept;

  private:
    enum class SlotState { kFree, kFilling, kQueued, kWriting };
    struct Slot {
        OwnedArray<Pixel> pixels;
        std::vector<const Pixel*> rows;
        TileView tile{};
        SlotState state = SlotState::kFree;
        std::int64_t order = 0;  // when it was queued
    };

    static void Run(void* self) noexcept;
    void WriteQueued() noexcept;
    Slot* Oldest();
    Slot* Free();

    TileWriter* writer_;
    std::int32_t side_;
    std::vector<Slot> slots_;
    std::unique_ptr<Thread[]> threads_;
    std::int32_t threadCount_;
    Signal signal_;
    // Under the signal's lock.
    std::int64_t queued_ = 0;
    bool finishing_ = false;
    bool dropping_ = false;
    bool failed_ = false;
};

}  // namespace zoro
