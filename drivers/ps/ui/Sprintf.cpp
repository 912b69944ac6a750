/*
 * Formats text into a caller's buffer by walking the format once and sending each character
 * through CBoundedText, which drops whatever passes the limit. SPRINTF only wraps its variable
 * arguments for VSPRINTF. Numbers are read as 32-bit arguments, so callers have to pass that
 * width, and %f takes a 24.8 fixed-point integer, not a double.
 */
#include "Sprintf.h"

#include <cstdint>
#include <cstring>

namespace {

// Appends to a bounded destination, keeping room for the terminator.
class CBoundedText
{
public:
    // The size has to be at least 1, or the limit would wrap; VSPRINTF returns before this for 0.
    CBoundedText(LPSTR destination, size_t size) : m_destination(destination), m_limit(size - 1) {}

    void Put(char c)
    {
        if (m_length < m_limit)
            m_destination[m_length++] = c;
    }
    void Put(const char* text)
    {
        for (; *text; ++text)
            Put(*text);
    }
    void PutDigits(uint32_t value, uint32_t base, int minimum)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        char digits[32];
        int count = 0;
        do {
            digits[count++] = kDigits[value % base];
            value /= base;
        } while (value != 0);
        // Digits are gathered lowest first, so zeros appended here come out in front: 5 in base 16
        // with a minimum of 2 prints 05.
        while (count < minimum)
            digits[count++] = '0';
        while (count > 0)
            Put(digits[--count]);
    }
    int End()
    {
        m_destination[m_length] = '\0';
        return (int)m_length;
    }

private:
    LPSTR m_destination;
    size_t m_limit;
    size_t m_length = 0;
};

// A 24.8 fixed-point real: the integer part, then up to three decimals of the
// fraction rounded to thousandths, without trailing zeros.
void PutReal(CBoundedText& out, int32_t value)
{
    uint32_t magnitude = (uint32_t)value;
    if (value < 0) {
        out.Put('-');
        // Unsigned negation also holds for the lowest int32_t, whose magnitude has no signed form.
        magnitude = 0u - magnitude;
    }
    out.PutDigits(magnitude >> 8, 10, 1);
    const uint32_t fraction = magnitude & 0xFF;
    if (fraction == 0)
        return;
    // A fraction of 128 gives 50050 / 100 = 500, which the loop cuts to 5 with one decimal. The
    // smallest, 1, gives 4 and prints as .004, so the value is never 0 and the loop ends. The
    // largest, 255, gives 996, so nothing carries into the integer part.
    uint32_t thousandths = (fraction * 100000u / 256u + 50u) / 100u;
    int decimals = 3;
    while (thousandths % 10 == 0) {
        thousandths /= 10;
        --decimals;
    }
    out.Put('.');
    out.PutDigits(thousandths, 10, decimals);
}

} // namespace

int VSPRINTF(LPSTR destination, size_t size, LPCSTR format, va_list arguments)
{
    if (!destination || !format || size == 0)
        return 0;
    CBoundedText out(destination, size);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        const char letter = *++p;
        if (letter == '\0')
            break;
        switch (letter) {
        case 'd':
        case 'l': {
            const int32_t value = va_arg(arguments, int32_t);
            if (value < 0)
                out.Put('-');
            out.PutDigits(value < 0 ? 0u - (uint32_t)value : (uint32_t)value, 10, 1);
            break;
        }
        case 'u':
            out.PutDigits(va_arg(arguments, uint32_t), 10, 1);
            break;
        case 'x':
        case 'X':
            out.PutDigits(va_arg(arguments, uint32_t), 16, 2);
            break;
        case 'c':
            out.Put((char)(va_arg(arguments, uint32_t) & 0xFF));
            break;
        case 's':
            // A null text prints as nothing rather than faulting the trace.
            if (const char* text = va_arg(arguments, const char*))
                out.Put(text);
            break;
        case 'b':
            out.Put(va_arg(arguments, int32_t) != 0 ? "true" : "false");
            break;
        case 'f':
            PutReal(out, va_arg(arguments, int32_t));
            break;
        default:
            // Takes no argument, so %% prints a percent sign and %5d prints 5 followed by a plain
            // d.
            out.Put(letter);
            break;
        }
    }
    return out.End();
}

int SPRINTF(LPSTR destination, size_t size, LPCSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = VSPRINTF(destination, size, format, arguments);
    va_end(arguments);
    return written;
}
