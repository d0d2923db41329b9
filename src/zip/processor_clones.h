#pragma once
// Level 1 spends its time in two loops: the scan for matches and the
// coding of a block's symbols. Both are shifts, table lookups and bit
// counts, which processors of the last decade (x86-64-v3: BMI2's shifts
// by any register, AVX2) do in fewer instructions than the baseline
// x86-64 the program is built for: about 3 % more speed at level 1, the
// same bytes. So on Linux with GCC those two functions are compiled twice,
// and the dynamic loader picks the copy the machine can run (an indirect
// function, resolved once at start-up). Elsewhere (Windows' loader has no
// indirect functions; clang wants the attribute on every declaration)
// they are compiled once, for the baseline.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define TX_ALSO_FOR_NEWER_PROCESSORS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TX_ALSO_FOR_NEWER_PROCESSORS
#endif
