/* Atomic counters over the compiler's atomic built-ins. */
#ifndef LINUX_ATOMIC_H
#define LINUX_ATOMIC_H

typedef struct {
    int counter;
} atomic_t;

#define ATOMIC_INIT(i)                                                                             \
    { (i) }

static inline int atomic_read(const atomic_t* v) {
    return __atomic_load_n(&v->counter, __ATOMIC_SEQ_CST);
}

static inline void atomic_set(atomic_t* v, int i) {
    __atomic_store_n(&v->counter, i, __ATOMIC_SEQ_CST);
}

static inline void atomic_inc(atomic_t* v) {
    __atomic_add_fetch(&v->counter, 1, __ATOMIC_SEQ_CST);
}

static inline void atomic_dec(atomic_t* v) {
    __atomic_sub_fetch(&v->counter, 1, __ATOMIC_SEQ_CST);
}

/* True when the counter reached zero by this decrement. */
static inline int atomic_dec_and_test(atomic_t* v) {
    return __atomic_sub_fetch(&v->counter, 1, __ATOMIC_SEQ_CST) == 0;
}

#endif
