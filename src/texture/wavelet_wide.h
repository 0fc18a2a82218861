#pragma once
// Four doubles at a time in the decoder's hot loops where the processor has AVX2. The code is
// compiled for AVX2 function by function and chosen at run time (waveletDecoderState), so the
// program still runs on any x86-64 processor. No FMA: every product and sum is rounded on its
// own, as in the two-wide and scalar forms, so all forms give the same bits.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>  // AVX2 intrinsics
#define WAVELET_WIDE 1
#define WAVELET_WIDE_CODE __attribute__((target("avx2")))
#endif
