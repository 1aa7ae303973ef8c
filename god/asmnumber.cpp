#include "god/asmnumber.h"

#include <cctype>

bool ParseAsmNumber(const std::string& text, int64_t limit, int64_t* value) {
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = (*p++ == '-');
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (*p == '\0') return false;
    int64_t v = 0;
    for (; *p; ++p) {
        const int c = std::tolower(static_cast<unsigned char>(*p));
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        v = v * base + digit;
        if (v > limit) return false;
    }
    *value = negative ? -v : v;
    return true;
}
