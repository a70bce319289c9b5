// Shared texts: the blocks that hold longer texts and the arena that packs them.
#include "database/shared_text.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace quorvin {

// Header and characters come from one allocation, with chars() pointing just past the header; the
// count starts at 1, a reference that the caller owns.
SharedText::Block* SharedText::Block::make(std::size_t capacity) {
    void* memory = ::operator new(sizeof(Block) + capacity);
    Block* block = new (memory) Block;
    block->capacity = capacity;
    return block;
}

// Runs the destructor and then frees the raw bytes with the operator delete that matches make's
// operator new, since the Block was built with placement new.
void SharedText::Block::destroy(Block* block) noexcept {
    block->~Block();
    ::operator delete(static_cast<void*>(block));
}

SharedText::SharedText(std::string_view text) {
    // A text of up to 15 bytes stays inline with its size in the tag byte, so "hello" gets tag 5;
    // no such size can equal SHARED.
    if (text.size() <= INLINE_CAPACITY) {
        clear_inline();
        if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
        bytes_[TAG] = static_cast<char>(text.size());
        return;
    }
    // The size of a shared text is stored in four bytes.
    if (text.size() > UINT32_MAX) throw std::length_error("text too long");
    // A lone long text gets an exactly sized block at offset 0 and keeps the reference that make
    // took.
    Block* block = Block::make(text.size());
    std::memcpy(block->chars(), text.data(), text.size());
    set_shared(block, 0, text.size());
}

SharedText TextArena::make(std::string_view text) {
    if (text.size() <= SharedText::INLINE_CAPACITY) return SharedText(text);
    // A new block is needed when there is none, when the rest is too small, or when used_ no
    // longer fits the three-byte offset.
    if (block_ == nullptr || block_->capacity - used_ < text.size() || used_ >= SharedText::MAX_OFFSET) {
        // A text over a quarter of a block (64 KiB by default) gets its own block, and the current
        // block stays for later texts.
        if (text.size() > block_bytes_ / 4) return SharedText(text);  // its own block
        // Only the arena's reference is dropped; texts still in the old block keep it alive.
        if (block_ != nullptr) SharedText::Block::release(block_);
        block_ = SharedText::Block::make(block_bytes_);
        used_ = 0;
    }
    std::memcpy(block_->chars() + used_, text.data(), text.size());
    block_->references.fetch_add(1, std::memory_order_relaxed);
    SharedText made(block_, used_, text.size());
    // With texts of 20 and 30 bytes, the offsets are 0 and 20 and used_ becomes 50.
    used_ += text.size();
    return made;
}

}  // namespace quorvin
