#include "vfs/Stream.h"

#include "vfs/StreamFilter.h"

namespace vfs {

Stream::Stream(std::uint32_t modeFlags) : modeFlags_(modeFlags & 63) {
    fallbackChannel_.bindStream(*this);
    createChannel();
    rebuildChains();
}

Stream::~Stream() {
    // The concrete class has flushed and closed; the raw operations are gone, so no sync here.
    destroyChannel();
    // Filters still listed belong to whoever attached them; they must not keep a dangling host.
    for (std::uint32_t i = 0; i < readerFilters_.count(); ++i)
        readerFilters_.get<StreamFilter>(i)->host_ = nullptr;
    for (std::uint32_t i = 0; i < writerFilters_.count(); ++i)
        writerFilters_.get<StreamFilter>(i)->host_ = nullptr;
}

// --- Channel ---

void Stream::destroyChannel() {
    if (channel_ != &fallbackChannel_)
        delete channel_;
    channel_ = nullptr;
}

void Stream::createChannel() {
    if (channel_)
        channel_->sync(true, true);
    destroyChannel();
    const ChannelFactory factory = channelSettings().factory;
    StreamChannel* made = nullptr;
    if (factory && (modeFlags_ & kModeDirectChannel) == 0)
        made = factory(modeFlags_ >> 2);
    else
        made = new DirectChannel();
    if (made)
        made->bindStream(*this);
    channel_ = made ? made : &fallbackChannel_;
}

// --- Chains ---

namespace {

// Binds `delegate` to the next stage: the first enabled filter of `filters` from `start` on, or
// the stream's raw operation when none is left. Returns that filter's index or the list's count.
std::uint32_t nextEnabled(const platform::PtrArray& filters, std::uint32_t start) {
    while (start < filters.count() && !filters.get<StreamFilter>(start)->isEnabled())
        ++start;
    return start;
}

} // namespace

void Stream::rebuildReaderChain() {
    StreamDelegate* link = &readDelegate_;
    for (std::uint32_t i = nextEnabled(readerFilters_, 0); i < readerFilters_.count();
         i = nextEnabled(readerFilters_, i + 1)) {
        StreamFilter* filter = readerFilters_.get<StreamFilter>(i);
        link->bind(filter, &StreamFilter::read);
        link = &filter->readDelegate_;
    }
    link->bind(this, &Stream::rawRead);
}

void Stream::rebuildWriterChain() {
    StreamDelegate* link = &writeDelegate_;
    for (std::uint32_t i = nextEnabled(writerFilters_, 0); i < writerFilters_.count();
         i = nextEnabled(writerFilters_, i + 1)) {
        StreamFilter* filter = writerFilters_.get<StreamFilter>(i);
        link->bind(filter, &StreamFilter::write);
        link = &filter->writeDelegate_;
    }
    link->bind(this, &Stream::rawWrite);
}

void Stream::rebuildChains() {
    rebuildReaderChain();
    rebuildWriterChain();
}

bool Stream::attachFilter(StreamFilter& filter, platform::PtrArray& list, bool (StreamFilter::*onAttach)()) {
    if (filter.host_ == this && list.contains(&filter))
        return true;
    if (filter.host_) // a filter serves one chain of one stream at a time
        return false;
    if (list.add(&filter) < 0)
        return false;
    filter.host_ = this;
    if (!(filter.*onAttach)()) {
        // Keep it out of the list too, or the next rebuild would chain a filter that never started.
        list.remove(&filter);
        filter.host_ = nullptr;
        return false;
    }
    rebuildChains();
    return true;
}

bool Stream::attachReader(StreamFilter& filter) {
    return attachFilter(filter, readerFilters_, &StreamFilter::onAttachReader);
}

bool Stream::attachWriter(StreamFilter& filter) {
    // Pending bytes were written before the filter came: they bypass it.
    if (filter.host_ == nullptr)
        channel_->sync(false, true);
    return attachFilter(filter, writerFilters_, &StreamFilter::onAttachWriter);
}

bool Stream::detach(StreamFilter& filter) {
    Stream* host = filter.host_;
    if (!host)
        return true;
    bool finished;
    if (host->readerFilters_.contains(&filter)) {
        finished = filter.onDetachReader();
        host->readerFilters_.remove(&filter);
        host->rebuildReaderChain();
    } else {
        host->channel_->sync(false, true);
        finished = filter.onDetachWriter(); // flushes the filter's remaining output down the chain
        host->writerFilters_.remove(&filter);
        host->rebuildWriterChain();
    }
    filter.host_ = nullptr;
    return finished;
}

void Stream::forgetFilter(StreamFilter& filter) {
    if (readerFilters_.remove(&filter))
        rebuildReaderChain();
    if (writerFilters_.remove(&filter))
        rebuildWriterChain();
    filter.host_ = nullptr;
}

void Stream::detachAllReaders() {
    while (readerFilters_.count() > 0)
        detach(*readerFilters_.get<StreamFilter>(0));
}

void Stream::detachAllWriters() {
    while (writerFilters_.count() > 0)
        detach(*writerFilters_.get<StreamFilter>(0));
}

void Stream::prepareReopen() {
    channel_->sync(false, true);
    detachAllReaders();
    detachAllWriters();
    close();
}

// --- Defaults of the back-end operations ---

std::uint64_t Stream::size() {
    const std::uint64_t remembered = channel_->tell();
    if (!isSeekable())
        return remembered;
    channel_->sync(true, true);
    seek(0, 'e');
    const std::uint64_t result = channel_->tell();
    if (result != remembered) {
        channel_->sync(true, true);
        seek(std::int64_t(remembered), 's');
    }
    return result;
}

bool Stream::seek(std::int64_t, char) { return false; }

const void* Stream::mapView(std::uint64_t, std::uint64_t) { return nullptr; }

void Stream::unmapView(const void*) {}

bool Stream::setAsync(bool) { return false; }

// --- Operations every caller uses ---

bool Stream::seekTo(std::int64_t offset, char whence) {
    if (!isSeekable())
        return false;
    if (offset == 0 && whence == 'c')
        return true;
    if (whence == 's' && offset >= 0 && std::uint64_t(offset) == channel_->tell())
        return true;
    channel_->sync(true, true);
    return seek(offset, whence);
}

bool Stream::leaveAsyncMode() {
    if ((modeFlags_ & kModeAsync) == 0 || !setAsync(false))
        return false;
    createChannel();
    modeFlags_ &= ~std::uint32_t(kModeAsync);
    return true;
}

void Stream::returnToAsyncMode(bool wasLeft) {
    if (wasLeft)
        setAsyncMode(true);
}

std::uint32_t Stream::peek32(void* buffer) {
    const bool left = leaveAsyncMode();
    const std::uint32_t count = channel_->read(buffer, 4);
    if (isSeekable() && count > 0) {
        channel_->sync(true, true);
        seek(-std::int64_t(count), 'c');
    }
    returnToAsyncMode(left);
    return count;
}

std::int32_t Stream::readLine(char* buffer) {
    const bool left = leaveAsyncMode();
    std::uint32_t stored = 0;
    bool lineEnded = false;
    while (stored < kLineBufferBytes - 1) {
        std::uint8_t byte;
        if (channel_->read(&byte, 1) == 0)
            break;
        if (byte == '\n') {
            lineEnded = true;
            break;
        }
        if (byte == '\r') {
            lineEnded = true;
            std::uint8_t next;
            // A CR alone ends the line too: give back the byte after it (lost if not seekable),
            // from the channel's read-ahead where it can, since moving the stream back may cost
            // far more (an inflated entry starts over).
            if (channel_->read(&next, 1) == 1 && next != '\n' && isSeekable() && !channel_->stepBack(1)) {
                channel_->sync(true, true);
                seek(-1, 'c');
            }
            break;
        }
        buffer[stored++] = char(byte);
    }
    buffer[stored] = '\0';
    returnToAsyncMode(left);
    if (stored == 0 && channel_->eof())
        return -2;
    return lineEnded ? std::int32_t(stored) : -1;
}

bool Stream::setAsyncMode(bool on) {
    if ((stateFlags_ & kStateCanAsync) == 0)
        return false;
    const bool isOn = (modeFlags_ & kModeAsync) != 0;
    if (isOn == on)
        return true;
    if (on) {
        channel_->sync(true, true);
        destroyChannel();
        channel_ = &fallbackChannel_;
    }
    if (!setAsync(on)) {
        if (on) // the stream stays usable in synchronous mode
            createChannel();
        return false;
    }
    if (on) {
        modeFlags_ |= kModeAsync;
    } else {
        createChannel();
        modeFlags_ &= ~std::uint32_t(kModeAsync);
    }
    return true;
}

std::uint32_t Stream::copy(Stream& destination, Stream& source) {
    constexpr std::uint32_t kPieceBytes = 65536;
    void* piece = platform::memAlloc(kPieceBytes, platform::kTagRaw);
    if (!piece)
        return 0;
    std::uint32_t total = 0;
    while (const std::uint32_t got = source.channel().read(piece, kPieceBytes)) {
        destination.channel().write(piece, got);
        total += got;
    }
    platform::memFree(piece);
    return total;
}

void finishStream(Stream* stream) {
    if (!stream)
        return;
    stream->channel().sync(false, true);
    stream->detachAllReaders();
    stream->detachAllWriters();
    stream->close();
    delete stream;
}

void* readWholeStream(Stream& stream, std::uint16_t tag, std::uint32_t& delivered) {
    delivered = 0;
    const auto size = std::uint32_t(stream.size());
    void* data = platform::memAlloc(size, tag);
    if (data)
        delivered = stream.channel().read(data, size);
    return data;
}

} // namespace vfs
