/*
 * Implements TileQueue. Start makes two slots per thread, each holding side_ x side_ pixels, and
 * starts threads that run WriteQueued. Write claims a free slot under signal_'s lock, copies the
 * tile's picture pixels into it without the lock, then marks it queued with a rising order and
 * wakes a thread. When no slot is free, or there are no threads, the caller writes the tile
 * itself. Workers write the oldest queued slot outside the lock and free it. Finish wakes the
 * workers and joins them. It fails if any write failed or if any tile is still queued. Slot states
 * and the flags change only under signal_'s lock.
 */
#include "pyramids/tile_queue.h"

#include <algorithm>
#include <new>

namespace zoro {

TileQueue::TileQueue(TileWriter& writer, std::int32_t side, std::int32_t threads) noexcept
    : writer_(&writer), side_(side), threadCount_(threads) {}

bool TileQueue::Start() noexcept {
    // Two tiles a thread: one it writes, one waiting for it.
    const auto slots = static_cast<std::size_t>(2 * threadCount_);
    const std::size_t pixels = static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_);
    try {
        slots_.resize(slots);
        for (Slot& slot : slots_) {
            slot.rows.resize(static_cast<std::size_t>(side_));
            // For example, side 256 gives each slot 65536 pixels, enough for the picture part of
            // any one tile.
            slot.pixels = AllocateOwned<Pixel>(pixels);
            if (slot.pixels == nullptr) {
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    threads_.reset(new (std::nothrow) Thread[static_cast<std::size_t>(threadCount_)]);
    if (threads_ == nullptr) {
        return false;
    }
    for (std::int32_t i = 0; i < threadCount_; ++i) {
        if (!threads_[static_cast<std::size_t>(i)].Start(Run, this)) {
            // finishing_ and dropping_ make the threads already started return without taking
            // tiles.
            Finish(false);
            // With threads_ null, later Writes use the caller's path and Finish, including the one
            // in the destructor, joins nothing.
            threads_.reset();
            return false;
        }
    }
    return true;
}

TileQueue::Slot* TileQueue::Free() {
    for (Slot& slot : slots_) {
        if (slot.state == SlotState::kFree) {
            return &slot;
        }
    }
    return nullptr;
}

TileQueue::Slot* TileQueue::Oldest() {
    Slot* oldest = nullptr;
    for (Slot& slot : slots_) {
        // The lowest order is taken first, so tiles leave in the order they were handed over.
        if (slot.state == SlotState::kQueued && (oldest == nullptr || slot.order < oldest->order)) {
            oldest = &slot;
        }
    }
    return oldest;
}

bool TileQueue::Write(const TileView& tile) noexcept {
    Slot* slot = nullptr;
    {
        Locked locked(signal_);
        if (failed_) {
            return false;
        }
        slot = threads_ == nullptr ? nullptr : Free();
        if (slot != nullptr) {
            // kFilling keeps the slot away from both Free and Oldest while it is filled without
            // the lock.
            slot->state = SlotState::kFilling;
        }
    }
    if (slot == nullptr) {
        // writer_ may be busy on worker threads at this moment; the constructor requires it to
        // accept that.
        const bool written = writer_->Write(tile);
        Locked locked(signal_);
        failed_ = failed_ || !written;
        return !failed_;
    }
    // The picture's pixels of the tile, row after row; the rest is the background.
    const auto width = static_cast<std::size_t>(tile.rect.width);
    // Only the rect.height x rect.width picture pixels are packed, at a stride of rect.width. A
    // 100 x 50 rect uses 5000 of the slot's pixels. The background and file size travel in the
    // copied TileView.
    for (std::int32_t j = 0; j < tile.rect.height; ++j) {
        Pixel* row = slot->pixels.get() + static_cast<std::size_t>(j) * width;
        std::copy(tile.rows[j], tile.rows[j] + width, row);
        slot->rows[static_cast<std::size_t>(j)] = row;
    }
    slot->tile = tile;
    // The rows now point into the slot's copy, so the caller may overwrite its band as soon as
    // Write returns.
    slot->tile.rows = slot->rows.data();
    Locked locked(signal_);
    slot->state = SlotState::kQueued;
    slot->order = queued_++;
    signal_.Wake();
    return !failed_;
}

void TileQueue::Run(void* self) noexcept {
    static_cast<TileQueue*>(self)->WriteQueued();
}

void TileQueue::WriteQueued() noexcept {
    Locked locked(signal_);
    for (;;) {
        // When dropping or failed, queued slots are left queued, and Finish then counts them as
        // dropped.
        Slot* slot = dropping_ || failed_ ? nullptr : Oldest();
        if (slot == nullptr) {
            // A thread exits only when it finds nothing to take and finishing_ is set. When
            // draining, that means once the queue is empty.
            if (finishing_) {
                return;
            }
            signal_.Wait();
            continue;
        }
        slot->state = SlotState::kWriting;
        // Encoding runs unlocked so that other workers and Write can go on meanwhile.
        signal_.Unlock();
        const bool written = writer_->Write(slot->tile);
        signal_.Lock();
        failed_ = failed_ || !written;
        slot->state = SlotState::kFree;
    }
}

bool TileQueue::Finish(bool drain) noexcept {
    {
        Locked locked(signal_);
        finishing_ = true;
        dropping_ = dropping_ || !drain;
        signal_.Wake();
    }
    if (threads_ != nullptr) {
        for (std::int32_t i = 0; i < threadCount_; ++i) {
            threads_[static_cast<std::size_t>(i)].Join();
        }
    }
    Locked locked(signal_);
    // A slot still queued is a tile handed over but never written.
    const bool dropped = std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) {
        return slot.state == SlotState::kQueued;
    });
    return !failed_ && !dropped;
}

}  // namespace zoro
