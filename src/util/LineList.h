// A list of lines kept one after another in one string, with where each ends: a long game's
// lines take their own bytes and four more each, not a string object (and often a block of the
// heap) each. Lines may hold any bytes, '\n' too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class LineList {
   public:
    LineList() = default;
    LineList(std::initializer_list<std::string_view> lines) {
        for (const auto line : lines) push_back(line);
    }

    void push_back(std::string_view line) {
        // The test subtracts from the room left under the 32-bit limit instead of adding, so it
        // cannot overflow itself; ends are stored as 32-bit offsets, so all lines together must
        // stay below 4 GiB.
        if (line.size() > std::numeric_limits<std::uint32_t>::max() - text_.size())
            throw std::length_error("LineList: more than 4 GiB of lines");
        text_.append(line);
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    void pop_back() {
        ends_.pop_back();
        // Cutting the text back to the previous line's end drops the last line's bytes; the list
        // must hold a line.
        text_.resize(ends_.empty() ? 0 : ends_.back());
    }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    std::string_view back() const { return (*this)[ends_.size() - 1]; }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Equal exactly when both hold the same lines in the same order, since the text and the ends
    // then match.
    bool operator==(const LineList& other) const = default;

    class const_iterator {
       public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator() = default;
        const_iterator(const LineList* list, std::size_t i) : list_(list), i_(i) {}
        // The view points into the list's text, so appending a line can leave it dangling.
        std::string_view operator*() const { return (*list_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        // Only positions are compared, so compare iterators of one list only.
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

       private:
        const LineList* list_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, ends_.size()}; }

    std::vector<std::string> toVector() const { return std::vector<std::string>(begin(), end()); }

   private:
    std::string text_;
    std::vector<std::uint32_t> ends_;
};
