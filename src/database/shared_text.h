// An immutable UTF-8 text for rows read in bulk: short texts inline, longer ones shared in blocks.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quorvin {

class TextArena;

// A read-only text of 16 bytes (of at most 4 GiB; SQLite's texts stay far below that). Up to 15 bytes are
// held inline; a longer text lives in a reference-counted block that many texts can share (the block of a
// whole query result, or a text repeated on many rows), so copying never copies the characters. It reads as a
// std::string_view and converts to std::string, so that code written for std::string fields keeps working:
// comparisons, empty(), size(), find(), substr(), streaming and fmt. The characters are not followed by a NUL
// byte, so there is no c_str(): pass data() and size(), or the string_view.
class SharedText {
public:
    static constexpr std::size_t INLINE_CAPACITY = 15;

    SharedText() noexcept { clear_inline(); }
    SharedText(std::string_view text);                                           // NOLINT: implicit by design
    SharedText(const char* text) : SharedText(std::string_view(text)) {}         // NOLINT
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}  // NOLINT
    SharedText(const SharedText& other) noexcept : SharedText(other, 0) {}
    SharedText(SharedText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.clear_inline();
    }
    SharedText& operator=(const SharedText& other) noexcept {
        if (this != &other) {
            SharedText copy(other);
            swap(copy);
        }
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.clear_inline();
        }
        return *this;
    }
    SharedText& operator=(std::string_view text) { return *this = SharedText(text); }
    SharedText& operator=(const std::string& text) { return *this = SharedText(std::string_view(text)); }
    SharedText& operator=(const char* text) { return *this = SharedText(std::string_view(text)); }
    ~SharedText() { release(); }

    const char* data() const noexcept { return is_inline() ? bytes_ : block()->chars() + offset(); }
    std::size_t size() const noexcept { return is_inline() ? bytes_[TAG] : shared_size(); }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    std::string_view view() const noexcept { return {data(), size()}; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }
    std::size_t find(char c, std::size_t from = 0) const noexcept { return view().find(c, from); }
    std::size_t find(std::string_view text, std::size_t from = 0) const noexcept {
        return view().find(text, from);
    }
    std::size_t rfind(char c, std::size_t from = std::string_view::npos) const noexcept {
        return view().rfind(c, from);
    }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }
    // A copy of a part, as std::string::substr gives.
    std::string substr(std::size_t from, std::size_t count = std::string_view::npos) const {
        return std::string(view().substr(from, count));
    }
    int compare(std::string_view other) const noexcept { return view().compare(other); }
    std::string str() const { return std::string(view()); }

    operator std::string_view() const noexcept { return view(); }  // NOLINT: implicit by design
    operator std::string() const { return str(); }                 // NOLINT: implicit by design

    void swap(SharedText& other) noexcept {
        char temp[sizeof bytes_];
        std::memcpy(temp, bytes_, sizeof bytes_);
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memcpy(other.bytes_, temp, sizeof bytes_);
    }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const std::string& b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const char* b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::string operator+(const SharedText& a, std::string_view b) {
        std::string out(a.view());
        out += b;
        return out;
    }
    friend std::string operator+(std::string_view a, const SharedText& b) {
        std::string out(a);
        out += b.view();
        return out;
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.view(); }

    // The block that holds longer texts: a reference count and the characters.
    struct Block {
        std::atomic<std::size_t> references{1};
        std::size_t capacity = 0;
        char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
        static Block* make(std::size_t capacity);
        static void release(Block* block) noexcept {
            if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(block);
        }
        static void destroy(Block* block) noexcept;
    };

private:
    friend class TextArena;
    static constexpr std::size_t TAG = 15;              // byte holding the inline size or SHARED
    static constexpr unsigned char SHARED = 0xFF;       // tag of a text in a block
    static constexpr std::size_t MAX_OFFSET = 1 << 24;  // offsets take three bytes

    // A text in `block` at `offset`; the reference is taken over from the caller.
    SharedText(Block* block, std::size_t offset, std::size_t size) noexcept {
        set_shared(block, offset, size);
    }
    void set_shared(Block* block, std::size_t offset, std::size_t size) noexcept {
        std::memcpy(bytes_, &block, sizeof block);
        const auto size32 = static_cast<std::uint32_t>(size);
        std::memcpy(bytes_ + 8, &size32, 4);
        bytes_[12] = static_cast<char>(offset & 0xFF);
        bytes_[13] = static_cast<char>((offset >> 8) & 0xFF);
        bytes_[14] = static_cast<char>((offset >> 16) & 0xFF);
        bytes_[TAG] = static_cast<char>(SHARED);
    }
    SharedText(const SharedText& other, int) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        if (!is_inline()) block()->references.fetch_add(1, std::memory_order_relaxed);
    }

    bool is_inline() const noexcept { return static_cast<unsigned char>(bytes_[TAG]) != SHARED; }
    Block* block() const noexcept {
        Block* block;
        std::memcpy(&block, bytes_, sizeof block);
        return block;
    }
    std::size_t shared_size() const noexcept {
        std::uint32_t size;
        std::memcpy(&size, bytes_ + 8, 4);
        return size;
    }
    std::size_t offset() const noexcept {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes_[12])) |
               static_cast<std::size_t>(static_cast<unsigned char>(bytes_[13])) << 8 |
               static_cast<std::size_t>(static_cast<unsigned char>(bytes_[14])) << 16;
    }
    void clear_inline() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
    void release() noexcept {
        if (!is_inline()) Block::release(block());
    }

    alignas(8) char bytes_[16];
};

// Makes SharedTexts for many rows: short texts inline, longer ones packed one after another into
// shared blocks, so that a result of many rows takes a few large allocations instead of one per text.
class TextArena {
public:
    explicit TextArena(std::size_t block_bytes = 256 * 1024) : block_bytes_(block_bytes) {}
    ~TextArena() {
        if (block_ != nullptr) SharedText::Block::release(block_);
    }
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    SharedText make(std::string_view text);

private:
    std::size_t block_bytes_;
    SharedText::Block* block_ = nullptr;
    std::size_t used_ = 0;
};

}  // namespace quorvin

template <>
struct std::hash<quorvin::SharedText> {
    std::size_t operator()(const quorvin::SharedText& text) const noexcept {
        return std::hash<std::string_view>{}(text.view());
    }
};

template <>
struct fmt::formatter<quorvin::SharedText> : fmt::formatter<std::string_view> {
    auto format(const quorvin::SharedText& text, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(text.view(), context);
    }
};
