/* file-aiff.h: what the GIMP plug-in's load and save halves offer its
 * procedure table (file-aiff.c). Both run through the AIFF C API. */
#ifndef FILE_AIFF_H
#define FILE_AIFF_H

#include <libgimp/gimp.h>

#include <aiff/aiff.h>

/* The plug-in, loaded once per run of this program; NULL with `error` set. */
aiff_plugin* file_aiff_plugin(GError** error);

/* Opens `filename` as a new GIMP image: its id, or -1 with `error` set. */
gint32 file_aiff_load(const gchar* filename, GError** error);

/* Saves `drawable` of `image` as a tiled IFF file; FALSE with `error` set. */
gboolean file_aiff_save(const gchar* filename, gint32 image, gint32 drawable, GError** error);

/* Progress in GIMP's progress bar, from the plug-in's reports. */
int file_aiff_progress(void* user, int32_t done, int32_t total);

/* The error domain of this plug-in's messages. */
#define FILE_AIFF_ERROR (g_quark_from_static_string("file-aiff-error-quark"))

#endif /* FILE_AIFF_H */
