#include "platform/formatText.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace platform {
namespace {

// The longest converted text is a grouped 64-bit number (26 characters); the rest is headroom.
constexpr std::size_t kScratchSize = 128;
// Width and precision keep at most this many digits, so both stay below 10 000 000.
constexpr int kMaxDigitRun = 7;
// Fraction digits written by f and g before a precision cuts them.
constexpr int kFractionDigits = 8;

// Writes pieces of text into the buffer, each cut to the room left. `count` is the number of
// characters produced plus one for the terminator, so `capacity - count` is the room left.
class Output {
  public:
    Output(char* buffer, std::uint32_t capacity)
        : buffer_(buffer), capacity_(buffer ? capacity : std::numeric_limits<std::uint64_t>::max()) {}

    bool full() const { return count_ >= capacity_; }

    void repeat(char character, std::uint64_t times) {
        const std::uint64_t n = times < room() ? times : room();
        if (buffer_ != nullptr)
            std::memset(buffer_ + (count_ - 1), character, n);
        count_ += n;
    }

    void append(const char* text, std::uint64_t length) {
        const std::uint64_t n = length < room() ? length : room();
        if (buffer_ != nullptr)
            std::memcpy(buffer_ + (count_ - 1), text, n);
        count_ += n;
    }

    // Terminates the text and returns the characters produced.
    std::uint32_t finish() {
        if (buffer_ != nullptr)
            buffer_[count_ - 1] = '\0';
        return static_cast<std::uint32_t>(count_ - 1);
    }

  private:
    std::uint64_t room() const { return capacity_ - count_; }

    char* buffer_;
    std::uint64_t capacity_;
    std::uint64_t count_ = 1;
};

// Writes `magnitude` in decimal, with a leading '-' when `negative`, into `scratch`; returns the
// length. With `group` a ',' separates every three digits counted from the right.
std::size_t formatDecimal(char* scratch, std::uint64_t magnitude, bool negative, bool group) {
    char reversed[kScratchSize];
    std::size_t length = 0;
    int digits = 0;
    do {
        if (group && digits > 0 && digits % 3 == 0)
            reversed[length++] = ',';
        reversed[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (negative)
        reversed[length++] = '-';
    for (std::size_t i = 0; i < length; ++i)
        scratch[i] = reversed[length - 1 - i];
    return length;
}

// Writes `value` in base 16 or 2 (`shift` 4 or 1 bits per digit) into `scratch`; returns the length.
std::size_t formatPowerOfTwo(char* scratch, std::uint64_t value, int shift, bool upperCase) {
    const char* digitChars = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
    char reversed[64];
    std::size_t length = 0;
    do {
        reversed[length++] = digitChars[value & mask];
        value >>= shift;
    } while (value != 0);
    for (std::size_t i = 0; i < length; ++i)
        scratch[i] = reversed[length - 1 - i];
    return length;
}

// Writes `value` as fixed point into `scratch`: the integer part's low 32 bits, '.', and 8
// fraction digits found in single precision and truncated, not rounded. A precision of 0 drops
// the '.' and the fraction, a precision p keeps at most p fraction digits. Returns the length.
std::size_t formatFixed(char* scratch, double argument, bool hasPrecision, std::uint32_t precision) {
    // Doubles beyond the float range become infinite, as the hardware conversion makes them;
    // writing that in C++ avoids an undefined conversion.
    float value;
    if (std::isfinite(argument) && std::fabs(argument) > std::numeric_limits<float>::max())
        value =
            argument > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    else
        value = static_cast<float>(argument);

    // Infinity and NaN have no integer part to take the low bits of; name them instead.
    if (std::isnan(value)) {
        std::memcpy(scratch, "nan", 3);
        return 3;
    }
    std::size_t length = 0;
    if (value < 0.0f) {
        scratch[length++] = '-';
        value = -value;
    }
    if (std::isinf(value)) {
        std::memcpy(scratch + length, "inf", 3);
        return length + 3;
    }

    const float whole = std::trunc(value);
    // fmod is exact, so this is the low 32 bits of the integer part even above 2^32.
    const auto integer = static_cast<std::uint32_t>(std::fmod(static_cast<double>(whole), 4294967296.0));
    length += formatDecimal(scratch + length, integer, false, false);
    const std::size_t dot = length;
    scratch[length++] = '.';
    float fraction = value - whole;
    for (int i = 0; i < kFractionDigits; ++i) {
        fraction *= 10.0f;
        int digit = static_cast<int>(fraction);
        if (digit > 9) // cannot happen for a fraction below 1; kept so the text stays digits
            digit = 9;
        scratch[length++] = static_cast<char>('0' + digit);
        fraction -= static_cast<float>(digit);
    }

    if (hasPrecision) {
        if (precision == 0)
            length = dot;
        else if (precision < kFractionDigits)
            length = dot + 1 + precision;
    }
    return length;
}

} // namespace

std::uint32_t formatText(char* buffer, std::uint32_t capacity, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::uint32_t produced = formatTextV(buffer, capacity, format, arguments);
    va_end(arguments);
    return produced;
}

std::uint32_t formatTextV(char* buffer, std::uint32_t capacity, const char* format, std::va_list arguments) {
    if (buffer != nullptr && capacity == 0)
        return 0;
    std::va_list args;
    va_copy(args, arguments);

    Output out(buffer, capacity);
    char scratch[kScratchSize];
    while (*format != '\0' && !out.full()) {
        const char character = *format++;
        if (character != '%') {
            out.append(&character, 1);
            continue;
        }

        bool group = false;
        bool leftJustify = false;
        bool zeroPad = false;
        bool isUnsigned = false;
        bool precisionFollows = false;
        std::uint32_t run = 0; // value of the digit run
        int runDigits = 0;
        std::uint32_t width = 0;
        std::uint32_t precision = 0;
        const char* text = nullptr;
        std::size_t length = 0;
        bool converted = false;
        // Reads the directive up to its conversion character; a terminator ends it unread so
        // the main loop stops there.
        while (!converted && *format != '\0') {
            const char directive = *format++;
            switch (directive) {
            case '%':
                out.append("%", 1);
                converted = true;
                continue;
            case ',':
                group = true;
                continue;
            case '-':
                leftJustify = true;
                continue;
            case 'u':
                isUnsigned = true;
                continue;
            case '.':
                if (!precisionFollows) {
                    width = run;
                    run = 0;
                    runDigits = 0;
                    precisionFollows = true;
                }
                continue;
            case 'c': {
                const char byte = static_cast<char>(va_arg(args, int));
                out.append(&byte, 1);
                converted = true;
                continue;
            }
            default:
                break;
            }
            if (directive >= '0' && directive <= '9') {
                if (directive == '0' && runDigits == 0)
                    zeroPad = true;
                else if (runDigits < kMaxDigitRun) {
                    run = run * 10 + static_cast<std::uint32_t>(directive - '0');
                    ++runDigits;
                }
                continue;
            }

            if (precisionFollows)
                precision = run;
            else
                width = run;
            text = scratch;
            switch (directive) {
            case 'X':
            case 'x':
                length = formatPowerOfTwo(scratch, va_arg(args, unsigned), 4, directive == 'X');
                break;
            case 'H':
                length = formatPowerOfTwo(scratch, va_arg(args, std::uint64_t), 4, true);
                break;
            case 'b':
                length = formatPowerOfTwo(scratch, va_arg(args, unsigned), 1, false);
                break;
            case 'd': {
                const int value = va_arg(args, int);
                if (isUnsigned)
                    length = formatDecimal(scratch, static_cast<std::uint32_t>(value), false, group);
                else
                    length = formatDecimal(scratch, value < 0 ? -static_cast<std::int64_t>(value) : value,
                                           value < 0, group);
                break;
            }
            case 'h': {
                const long long value = va_arg(args, long long);
                const auto bits = static_cast<std::uint64_t>(value);
                const bool negative = !isUnsigned && value < 0;
                length = formatDecimal(scratch, negative ? 0 - bits : bits, negative, group);
                break;
            }
            case 'f':
            case 'g':
                length = formatFixed(scratch, va_arg(args, double), precisionFollows, precision);
                break;
            case 's':
                // The string itself is the text; a null string counts as empty text.
                text = va_arg(args, const char*);
                if (text == nullptr)
                    text = "";
                length = std::strlen(text);
                break;
            default: // an unknown character ends the directive and is dropped
                text = nullptr;
                break;
            }
            converted = true;
        }
        if (text == nullptr)
            continue;

        const std::uint64_t pad = width > length ? width - length : 0;
        if (!leftJustify)
            out.repeat(zeroPad ? '0' : ' ', pad);
        out.append(text, length);
        if (leftJustify)
            out.repeat(' ', pad);
    }

    va_end(args);
    return out.finish();
}

} // namespace platform
