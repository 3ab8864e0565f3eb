// thread_annotations.h: the attributes that let clang's -Wthread-safety check
// which mutex guards what. Under other compilers they are empty.
//
// GUARDED_BY(mu) on a member: read and written only while |mu| is held.
// REQUIRES(mu) on a function: called only while |mu| is held.
// EXCLUDES(mu): called only while |mu| is not held (the function takes it).
// The rest mark the mutex and lock types of common/mutex.h.
#ifndef COMMON_THREAD_ANNOTATIONS_H_
#define COMMON_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define PG_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PG_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) PG_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY PG_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) PG_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) PG_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) PG_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) PG_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) PG_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) PG_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) PG_THREAD_ANNOTATION(assert_capability(x))
#define NO_THREAD_SAFETY_ANALYSIS PG_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // COMMON_THREAD_ANNOTATIONS_H_
