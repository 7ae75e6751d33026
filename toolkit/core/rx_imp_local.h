// Import requests, their queue and the importer registries.
#pragma once

#include "image_public.h"
#include "rx_cmd_local.h"
#include "rx_public.h"

// Command handlers.
int cms_import_major(CMS_Cursor *cursor, const char *command);
int cms_import_qual(CMS_Cursor *cursor, const char *command, char **name, char **file);
int RXI_imp_unimport(CMS_Cursor *cursor, const char *command);
int RXI_imp_show(CMS_Cursor *cursor, const char *command);

// Queue.
int RXI_imp_queue_count();
RX_ImportRequest *RXI_imp_queue_first();
int RXI_imp_run_request(RX_ImportRequest *request, RX_ImportStatus *status);
void RXI_imp_free_request(RX_ImportRequest *request);
int RXI_imp_initial_requests();
// Runs and frees every queued request in order; the definition of the last
// successful one goes to *definition. -1 when any failed.
int RXI_imp_run_queue(void **definition);

// Registries.
int RXI_imp_init();
int RXI_imp_exit();
int RXI_imp_inq_model_importer(const char *file, RX_ModelImporterFn *fn);
int RXI_imp_inq_image_importer(const char *file, RX_ImageImporterFn *fn);

// The importers bound by default, defined by their own modules.
int mgl_import(RX_ImportRequest *request, RX_ImportStatus *status);
int RXI_imp_import_obj(RX_ImportRequest *request, RX_ImportStatus *status);
int RXI_imp_import_3ds(RX_ImportRequest *request, RX_ImportStatus *status);
int RXI_spl_import(RX_ImportRequest *request, RX_ImportStatus *status);
// The image readers are declared in image_public.h; the GL back end's .3df
// importer in glide_public.h.

// The ".3df_e" row: the game's scrambled .3df reader (game/frontend/fe_3df_file.cpp,
// linked with every program that links the toolkit).
int Read3dfScrambledImage(RX_ImageRequest *request, RX_Image *image);

// Spatial logic (the ".spl" module).
int RXI_obd_set_spl_managed(void *definition);
int RX_spl_create_from_obd(void *definition, const char *file);
