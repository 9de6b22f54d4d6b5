// Fixed-width types shared by the engine and every device layer.
#ifndef PLATFORM_H
#define PLATFORM_H

#include <cstddef>
#include <cstdint>

typedef char CHAR;
typedef bool BOOL;  // one byte on every target
typedef std::uint8_t UINT8;
typedef std::uint16_t UINT16;
typedef std::uint32_t UINT32;
typedef std::int8_t INT8;
typedef std::int32_t INT32;
typedef unsigned char UCHAR;
typedef unsigned long ULONG;
typedef long LONG;

#ifndef TRUE
#define TRUE true
#endif
#ifndef FALSE
#define FALSE false
#endif

static_assert(sizeof(BOOL) == 1, "BOOL is one byte");
static_assert(sizeof(CHAR) == 1 && sizeof(UINT8) == 1 && sizeof(INT8) == 1 && sizeof(UCHAR) == 1, "");
static_assert(sizeof(UINT16) == 2 && sizeof(UINT32) == 4 && sizeof(INT32) == 4, "");
static_assert(static_cast<INT8>(-1) < 0, "INT8 is signed even where plain char is not");

#endif
