// Record internals shared by every toolkit module: the live-record registry
// that decides whether a handle names a live record, record making and
// recycling through free lists, and names.
//
// A handle is valid when the registry holds it with the kind's tag and the
// record's header still carries that tag and the id it was registered with.
// The registry is consulted before the record is touched, so a stale or wild
// pointer is never read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rx_public.h"

// Registers a record whose header is filled (tag and id); re-registering a
// record replaces its entry.
void RXI_rec_register(void *record);
// Forgets a record; unknown records are ignored.
void RXI_rec_unregister(const void *record);
// 1 when handle is a registered live record of kind tag, else 0.
int RXI_rec_is_live(const void *handle, uint32_t tag);
// The id the record was registered with (0 when not registered).
uint32_t RXI_rec_registered_id(const void *handle);
// Number of live records (all kinds); used by tests and leak checks.
int RXI_rec_live_count();

// Makes a zeroed record of size bytes with the tag and a fresh id, taken from
// the free list when one waits there (chained through the pointer field at
// link_offset), and registers it.
void *RXI_rec_make(void **free_head, size_t size, size_t link_offset, uint32_t tag);
// Ends a record's life: unregisters it, clears its tag and pushes it onto the
// free list (or frees it when free_head is null).
void RXI_rec_retire(void *record, void **free_head, size_t link_offset);
// Returns every record of a free list to the heap.
void RXI_rec_free_list_release(void **free_head, size_t link_offset);

// Names: a char[256] field; at most 255 characters are kept, always ended.
void RXI_rec_set_name(char *field, const char *name);
void RXI_rec_inq_name(const char *field, char *out);

// Registry teardown at process end (tests).
void RXI_rec_registry_reset();
