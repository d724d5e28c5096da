/* Tollan: the file and instrument manager of the suite and its file-system tree. */
#ifndef TOLLAN_H
#define TOLLAN_H

#if defined(TOLLAN_BUILD)
#define TOLLAN_API __attribute__((visibility("default")))
#else
#define TOLLAN_API
#endif

#endif /* TOLLAN_H */
