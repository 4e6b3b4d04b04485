/*
 * Keeps each block of the heap in a doubly linked list threaded through a header placed before
 * each C-allocator block, so that destroy can free every block still held. alloc and resize ask
 * for the header's bytes plus the caller's and hand out the address just past the header. free and
 * resize step back by the header size to reach it. link and unlink keep the list head and block
 * count that validate and walk read.
 */
#include "host/os/PrivateHeap.h"

#include <cstdint>
#include <cstdlib>

namespace host::os {

// Each C-allocator block starts with this node; callers see the bytes after it.
struct alignas(PrivateHeap::kBlockAlignment) PrivateHeap::Node {
    Node* prev;
    Node* next;
    std::size_t bytes; // what the caller asked for
};

namespace {

// The node's size is a multiple of the alignment, so data after it stays aligned.
constexpr std::size_t kNodeBytes = 32;

} // namespace

PrivateHeap::Node* PrivateHeap::nodeOf(void* block) {
    static_assert(sizeof(Node) == kNodeBytes);
    return reinterpret_cast<Node*>(static_cast<char*>(block) - kNodeBytes);
}

void* PrivateHeap::dataOf(Node* node) { return reinterpret_cast<char*>(node) + kNodeBytes; }

void PrivateHeap::link(Node* node) {
    node->prev = nullptr;
    node->next = first_;
    if (first_)
        first_->prev = node;
    first_ = node;
    ++blockCount_;
}

// The node must be in this list: unlinking a block from another heap would corrupt both lists and
// their counts.
void PrivateHeap::unlink(Node* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        first_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    --blockCount_;
}

void PrivateHeap::destroy() {
    Node* node = first_;
    while (node) {
        Node* next = node->next;
        std::free(node);
        node = next;
    }
    first_ = nullptr;
    blockCount_ = 0;
}

void* PrivateHeap::alloc(std::size_t bytes) {
    // Without this guard, kNodeBytes + bytes wraps past SIZE_MAX and malloc would return a block
    // too small for the request.
    if (bytes > SIZE_MAX - kNodeBytes)
        return nullptr;
    auto* node = static_cast<Node*>(std::malloc(kNodeBytes + bytes));
    if (!node)
        return nullptr;
    node->bytes = bytes;
    link(node);
    return dataOf(node);
}

bool PrivateHeap::free(void* block) {
    if (!block)
        return false;
    Node* node = nodeOf(block);
    unlink(node);
    std::free(node);
    return true;
}

void* PrivateHeap::resizeInPlace(void* block, std::size_t bytes) {
    if (!block)
        return nullptr;
    Node* node = nodeOf(block);
    // Room is what the allocator really holds minus the header: if it reports 56 usable bytes,
    // requests up to 24 succeed in place.
    if (bytes > usableBytes(node) - kNodeBytes)
        return nullptr;
    node->bytes = bytes;
    return block;
}

void* PrivateHeap::resize(void* block, std::size_t bytes) {
    if (!block)
        return nullptr;
    if (resizeInPlace(block, bytes))
        return block;
    if (bytes > SIZE_MAX - kNodeBytes)
        return nullptr;
    Node* node = nodeOf(block);
    // The node is unlinked first because realloc may move it. On failure the old block is intact
    // and is relinked at the head.
    unlink(node);
    auto* moved = static_cast<Node*>(std::realloc(node, kNodeBytes + bytes));
    if (!moved) {
        link(node);
        return nullptr;
    }
    moved->bytes = bytes;
    link(moved);
    return dataOf(moved);
}

bool PrivateHeap::validate() const {
    std::size_t count = 0;
    const Node* prev = nullptr;
    for (const Node* node = first_; node; node = node->next) {
        if (node->prev != prev)
            return false;
        if (node->bytes > usableBytes(const_cast<Node*>(node)) - kNodeBytes)
            return false;
        prev = node;
        // Stops a cycle in the links from looping forever.
        if (++count > blockCount_)
            return false;
    }
    return count == blockCount_;
}

bool PrivateHeap::compact() {
    trimAllocator();
    return true;
}

void PrivateHeap::walk(Visitor visitor, void* user) const {
    for (Node* node = first_; node; node = node->next)
        if (!visitor(dataOf(node), node->bytes, true, user))
            return;
}

} // namespace host::os
