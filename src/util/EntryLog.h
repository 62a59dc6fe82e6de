// A list of entries the player sees: the history, a place's narration, the replies since the
// last move. Entries are appended, each with a serial number of its own that goes with it when it
// is filed elsewhere (a move files the scene into the history), so a reader tells an entry it has
// already shown from a new one without comparing texts. Any change but an append (emptying the
// list, taking entries out, showing it again) changes the list's generation, so whoever keeps
// something per entry (a layout, a printed mark) knows to drop it. Only the list itself changes
// its generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/DynamicString.h"

class EntryLog {
   public:
    using value_type = DynamicString;
    using iterator = std::vector<DynamicString>::iterator;
    using const_iterator = std::vector<DynamicString>::const_iterator;

    EntryLog() = default;

    void push_back(DynamicString entry) {
        entries_.push_back(std::move(entry));
        serials_.push_back(nextNumber());
    }
    template <typename... Args>
    DynamicString& emplace_back(Args&&... args) {
        entries_.emplace_back(std::forward<Args>(args)...);
        serials_.push_back(nextNumber());
        return entries_.back();
    }
    // Appends entry `i` of `from` with its serial: the same entry, filed in another list.
    void appendFiled(const EntryLog& from, std::size_t i) {
        entries_.push_back(from.entries_[i]);
        serials_.push_back(from.serials_[i]);
    }

    void clear() {
        entries_.clear();
        serials_.clear();
        renew();
    }
    // Empties the list and hands its memory back.
    void release() {
        clear();
        entries_.shrink_to_fit();
        serials_.shrink_to_fit();
    }
    // Takes out the entries from `first` up to, not including, `last`.
    void erase(std::size_t first, std::size_t last) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                       entries_.begin() + static_cast<std::ptrdiff_t>(last));
        serials_.erase(serials_.begin() + static_cast<std::ptrdiff_t>(first),
                       serials_.begin() + static_cast<std::ptrdiff_t>(last));
        renew();
    }
    // The list is shown again (a place entered again shows its text anew): every entry counts
    // as new.
    void showAgain() {
        for (auto& serial : serials_) serial = nextNumber();
        renew();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void reserve(std::size_t n) {
        entries_.reserve(n);
        serials_.reserve(n);
    }
    DynamicString& operator[](std::size_t i) { return entries_[i]; }
    const DynamicString& operator[](std::size_t i) const { return entries_[i]; }
    const DynamicString& at(std::size_t i) const { return entries_.at(i); }
    DynamicString& back() { return entries_.back(); }
    const DynamicString& back() const { return entries_.back(); }
    const DynamicString& front() const { return entries_.front(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const std::vector<DynamicString>& entries() const { return entries_; }

    // The serial of entry `i`: unique to that entry among every list of every game.
    std::uint64_t serial(std::size_t i) const { return serials_[i]; }
    // Changes whenever the list changes other than by an append; unique among every list.
    std::uint64_t generation() const { return generation_; }

   private:
    // One counter for the whole process (util/EntryLog.cpp), also for the window's module.
    static std::uint64_t nextNumber();
    void renew() { generation_ = nextNumber(); }

    std::vector<DynamicString> entries_;
    std::vector<std::uint64_t> serials_;
    std::uint64_t generation_ = nextNumber();
};
