// The import queue and the running of requests through the model importer
// registry.

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "r_public.h"
#include "rx_imp_local.h"

int RXI_imp_request_matches(const RX_ImportRequest *r, const char *name, const char *file);

namespace {

struct RXP_ImpNode {
  RXP_ImpNode *next;
  RXP_ImpNode *prev;
  RX_ImportRequest *request;
};

// Requests run in the order they were queued. head and tail are both null when count is 0, and
// append and unlink keep the three in step.
struct RXP_ImpQueue {
  RXP_ImpNode *head;
  RXP_ImpNode *tail;
  int count;
};

RXP_ImpQueue rxp_q;

RXP_ImpNode *rxp_node_of(const RX_ImportRequest *request) {
  for (RXP_ImpNode *n = rxp_q.head; n; n = n->next) {
    if (n->request == request) return n;
  }
  return nullptr;
}

// Takes the node out without freeing it. A missing neighbour means the node is at that end of the
// list, so head or tail moves instead.
void rxp_unlink(RXP_ImpNode *n) {
  if (n->prev) n->prev->next = n->next;
  else rxp_q.head = n->next;
  if (n->next) n->next->prev = n->prev;
  else rxp_q.tail = n->prev;
  rxp_q.count--;
}

// The caller's size tells how much of the structure it provides, and a field is touched only if it
// lies wholly inside. The sign is tested first because -1 cast to size_t would pass as a huge
// size.
bool rxp_status_holds(const RX_ImportStatus *status, size_t end) {
  return status && status->size >= 0 && size_t(status->size) >= end;
}

}  // namespace

void RXI_imp_queue_append(RX_ImportRequest *request) {
  RXP_ImpNode *n = static_cast<RXP_ImpNode *>(R_calloc(1, sizeof(RXP_ImpNode)));
  n->request = request;
  n->prev = rxp_q.tail;
  if (rxp_q.tail) rxp_q.tail->next = n;
  else rxp_q.head = n;
  rxp_q.tail = n;
  rxp_q.count++;
}

int RXI_imp_queue_count() { return rxp_q.count; }

RX_ImportRequest *RXI_imp_queue_first() { return rxp_q.head ? rxp_q.head->request : nullptr; }

// Accepts queued and unqueued requests alike. Unlinking comes first, so the queue keeps no pointer
// to freed memory. The four strings must be the request's own heap copies.
void RXI_imp_free_request(RX_ImportRequest *request) {
  if (!request) return;
  if (RXP_ImpNode *n = rxp_node_of(request)) {
    rxp_unlink(n);
    R_free(n);
  }
  R_free(request->file);
  R_free(request->spatial_logic_file);
  R_free(request->name);
  R_free(request->geometry_name);
  R_free(request);
}

int RXI_imp_queue_remove_matching(const char *name, const char *file, int announce) {
  int removed = 0;
  for (RXP_ImpNode *n = rxp_q.head, *next = nullptr; n; n = next) {
    // Saved now because RXI_imp_free_request frees this node.
    next = n->next;
    RX_ImportRequest *r = n->request;
    if (!RXI_imp_request_matches(r, name, file)) continue;
    if (announce) {
      R_msg_print(stdout, R_MSG_SEV_DETAIL, 0, "removing request for name %s, file %s\n",
                  r->name ? r->name : "<null>", r->file ? r->file : "");
    }
    RXI_imp_free_request(r);
    removed++;
  }
  return removed;
}

// fn must not free the request it is given, since the walk reads node->next after the call.
int RXI_imp_queue_visit(const char *name, const char *file, void (*fn)(const RX_ImportRequest *)) {
  int n = 0;
  for (RXP_ImpNode *node = rxp_q.head; node; node = node->next) {
    if (!RXI_imp_request_matches(node->request, name, file)) continue;
    fn(node->request);
    n++;
  }
  return n;
}

int RXI_imp_run_request(RX_ImportRequest *request, RX_ImportStatus *status) {
  fflush(stderr);
  fflush(stdout);
  const bool has_result = rxp_status_holds(status, offsetof(RX_ImportStatus, result) + 4);
  RX_ModelImporterFn importer = nullptr;
  RXI_imp_inq_model_importer(request ? request->file : nullptr, &importer);
  if (!importer) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "no db importer for file: %s: ",
                request && request->file ? request->file : "");
    if (has_result) status->result = -2;
    fflush(stderr);
    return -1;
  }
  // Spatial logic is added after the import when the request turns it on, except when the file
  // itself went through RXI_spl_import.
  bool spl = importer != RXI_spl_import && (request->spatial_logic_state == RX_CTL_ON ||
                                             request->spatial_logic_state == RX_CTL_ON_ALWAYS);
  // Cleared first so that an old value is not taken for a failure; the importer may signal one
  // through this field or its return code.
  if (has_result) status->result = 0;
  int rc = importer(request, status);
  fflush(stderr);
  fflush(stdout);
  if (rc != 0 || (has_result && status->result != 0)) return -1;
  if (!spl) return 0;
  void *definition = rxp_status_holds(status, sizeof(RX_ImportStatus)) ? status->definition : nullptr;
  if (RXI_obd_set_spl_managed(definition) != 0) return -1;
  if (RX_spl_create_from_obd(definition, request->spatial_logic_file) != 0) return -1;
  return 0;
}

int RXI_imp_run_queue(void **definition) {
  if (definition) *definition = nullptr;
  int result = 0;
  // The head is fetched afresh each round, so requests that an importer appends during the run are
  // handled too. A failure is remembered but does not stop the rest. Freeing the request is what
  // unlinks it and moves the loop on.
  while (RX_ImportRequest *r = RXI_imp_queue_first()) {
    RX_ImportStatus status{};
    status.size = int32_t(sizeof status);
    if (RXI_imp_run_request(r, &status) != 0) {
      result = -1;
    } else if (definition) {
      *definition = status.definition;
    }
    RXI_imp_free_request(r);
    R_pool_release_all();
  }
  return result;
}

// The queue runs even when the command failed, so requests already waiting are still processed. A
// failure on either side gives -1.
int RX_obd_import_obd(const char *command, void **definition) {
  int rc = RX_cmd_execute(command);
  if (RXI_imp_run_queue(definition) != 0) rc = -1;
  return rc == 0 ? 0 : -1;
}

int RX_obd_import(const char *command) { return RX_obd_import_obd(command, nullptr); }

// The registry and the pool are set up before the queue runs, since each round looks up an
// importer and releases the pool. A failed request does not change the result of 0.
int RXI_imp_initial_requests() {
  RXI_imp_init();
  R_pool_init();
  RXI_imp_run_queue(nullptr);
  R_pool_release_all();
  R_msg_print(stdout, R_MSG_SEV_INFO, 0, "initial import request processing complete\n");
  return 0;
}
