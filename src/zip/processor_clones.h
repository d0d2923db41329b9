#pragma once
// Level 1 spends its time in two loops: the scan for matches and the
// coding of a block's symbols. Both are shifts, table lookups and bit
// counts, which processors of the last decade (x86-64-v3: BMI2's shifts
// by any register, AVX2) do in fewer instructions than the baseline
// x86-64 the program is built for: about 3 % more speed at level 1, the
// same bytes. So on Linux with GCC those two functions are compiled twice,
// and the dynamic loader picks the copy the machine can run (an indirect
// function, resolved once at start-up). Elsewhere they are compiled once,
// for the baseline: Windows' loader has no indirect functions, and clang
// (which builds the fuzzers) wants the attribute on a member's definition
// outside its class as well as on its declaration. The Windows tests
// under Wine thus run the baseline copy, the Linux ones the newer one on a
// machine that has it; both must give the same pinned bytes.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define TX_ALSO_FOR_NEWER_PROCESSORS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TX_ALSO_FOR_NEWER_PROCESSORS
#endif
