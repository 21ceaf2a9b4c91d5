// The byte order the library is built for. BMP files store little-endian words, and the
// word-wide row paths, the 5-6-5 masks and the 16-bit colour words move them between file
// and memory as whole machine words: that is right only on a little-endian host, as every
// target we build for (x86, x86-64, ARM Linux, Windows) is. A big-endian build stops here.
#pragma once

#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "BMP words are read and written as machine words: a little-endian host is needed");
#elif !defined(_WIN32)
#error "Cannot tell the byte order of this compiler's target; a little-endian host is needed"
#endif
