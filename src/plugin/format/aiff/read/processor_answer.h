// A question about the processor's vector units, asked once for the
// library's life: the answer is kept in `answer` (0 not asked yet, 1 no,
// 2 yes), so that threads asking at once all get the same one and later
// reads pay nothing.
#ifndef AIFF_READ_PROCESSOR_ANSWER_H
#define AIFF_READ_PROCESSOR_ANSWER_H

inline bool answerOnce(int& answer, bool (*ask)()) {
  int known = __atomic_load_n(&answer, __ATOMIC_RELAXED);
  if (known == 0) {
    known = ask() ? 2 : 1;
    __atomic_store_n(&answer, known, __ATOMIC_RELAXED);
  }
  return known == 2;
}

#endif  // AIFF_READ_PROCESSOR_ANSWER_H
