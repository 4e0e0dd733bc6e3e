/* io-aiff.c: a gdk-pixbuf loader module for IFF pictures, over the AIFF C API.
 *
 * gdk-pixbuf hands a loader the file's bytes in pieces (begin_load, then
 * load_increment as often as it likes, then stop_load). The plug-in reads
 * a whole file, so the pieces are collected and the picture is decoded
 * once, at stop_load, from memory as 8-bit RGBA rows. Pictures whose every
 * pixel is opaque become RGB pixbufs, the others RGBA: a transparent
 * colour, a mask plane and a stored alpha channel all reach us as alpha.
 *
 * The plug-in is loaded on first use and kept for the life of the process,
 * as gdk-pixbuf keeps its modules; every read runs on a host state of its
 * own, so the module is safe to use from several threads.
 */
#include <string.h>

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <aiff/aiff.h>

typedef struct {
  GdkPixbufModuleSizeFunc size_func;
  GdkPixbufModulePreparedFunc prepared_func;
  GdkPixbufModuleUpdatedFunc updated_func;
  gpointer user_data;
  GByteArray* bytes;
} LoadContext;

/* The plug-in, or NULL with the words of why it could not be loaded. */
static aiff_plugin* shared_plugin(GError** error) {
  static gsize once = 0;
  static aiff_plugin* plugin = NULL;
  static aiff_error open_error;
  if (g_once_init_enter(&once)) {
    plugin = aiff_plugin_open(NULL, &open_error);
    g_once_init_leave(&once, 1);
  }
  if (plugin == NULL)
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                "The IFF plug-in could not be loaded: %s", open_error.message);
  return plugin;
}

static GdkPixbufError pixbuf_error_of(int code) {
  switch (code) {
    case AIFF_ERR_OUT_OF_MEMORY: return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    case AIFF_ERR_CANCELLED: return GDK_PIXBUF_ERROR_FAILED;
    default: return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
  }
}

static gboolean every_pixel_opaque(const aiff_image* image) {
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* row = image->pixels + image->stride * (size_t)y;
    for (int32_t x = 0; x < image->width; ++x)
      if (row[4 * x + 3] != 255) return FALSE;
  }
  return TRUE;
}

/* A new pixbuf holding `image` (8-bit RGBA rows), without alpha when every
 * pixel is opaque; NULL with `error` set when there is no memory for it. */
static GdkPixbuf* pixbuf_of(const aiff_image* image, GError** error) {
  const gboolean has_alpha = !every_pixel_opaque(image);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, has_alpha, 8, image->width, image->height);
  if (pixbuf == NULL) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                "Not enough memory for an IFF picture of %d x %d pixels", image->width, image->height);
    return NULL;
  }
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const size_t rowstride = (size_t)gdk_pixbuf_get_rowstride(pixbuf);
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* from = image->pixels + image->stride * (size_t)y;
    guchar* to = pixels + rowstride * (size_t)y;
    if (has_alpha) {
      memcpy(to, from, 4 * (size_t)image->width);
    } else {
      for (int32_t x = 0; x < image->width; ++x, to += 3, from += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    }
  }
  return pixbuf;
}

/* Decodes the collected bytes and hands the picture to gdk-pixbuf. */
static gboolean decode_collected(LoadContext* context, GError** error) {
  aiff_plugin* plugin = shared_plugin(error);
  if (plugin == NULL) return FALSE;

  const aiff_options options = {.rgba8 = 1};
  aiff_image image;
  aiff_error err;
  if (aiff_read_memory(plugin, context->bytes->data, context->bytes->len, &options, &image, &err) != 0) {
    g_set_error(error, GDK_PIXBUF_ERROR, pixbuf_error_of(err.code), "Could not read the IFF picture: %s (%d)",
                err.message, err.code);
    return FALSE;
  }

  gboolean ok = FALSE;
  int width = image.width;
  int height = image.height;
  if (width <= 0 || height <= 0) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                "The IFF picture has no pixels (%d x %d)", width, height);
  } else if (context->size_func != NULL && (context->size_func(&width, &height, context->user_data),
                                             width == 0 || height == 0)) {
    /* The caller wanted the size only. */
    ok = TRUE;
  } else {
    GdkPixbuf* pixbuf = pixbuf_of(&image, error);
    if (pixbuf != NULL) {
      if (image.resolution_x > 0 && image.resolution_y > 0) {
        gchar* x_dpi = g_strdup_printf("%d", (int)(image.resolution_x + 0.5));
        gchar* y_dpi = g_strdup_printf("%d", (int)(image.resolution_y + 0.5));
        gdk_pixbuf_set_option(pixbuf, "x-dpi", x_dpi);
        gdk_pixbuf_set_option(pixbuf, "y-dpi", y_dpi);
        g_free(x_dpi);
        g_free(y_dpi);
      }
      if (context->prepared_func != NULL) context->prepared_func(pixbuf, NULL, context->user_data);
      if (context->updated_func != NULL)
        context->updated_func(pixbuf, 0, 0, image.width, image.height, context->user_data);
      g_object_unref(pixbuf);
      ok = TRUE;
    }
  }
  aiff_image_free(&image);
  return ok;
}

static gpointer begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                           GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error) {
  (void)error;
  LoadContext* context = g_new0(LoadContext, 1);
  context->size_func = size_func;
  context->prepared_func = prepared_func;
  context->updated_func = updated_func;
  context->user_data = user_data;
  context->bytes = g_byte_array_new();
  return context;
}

static gboolean load_increment(gpointer data, const guchar* buf, guint size, GError** error) {
  (void)error;
  LoadContext* context = data;
  g_byte_array_append(context->bytes, buf, size);
  return TRUE;
}

/* Called on success and failure alike: always frees the context. */
static gboolean stop_load(gpointer data, GError** error) {
  LoadContext* context = data;
  gboolean ok;
  if (context->bytes->len == 0) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                        "The IFF picture is empty (no bytes were given)");
    ok = FALSE;
  } else {
    ok = decode_collected(context, error);
  }
  g_byte_array_unref(context->bytes);
  g_free(context);
  return ok;
}

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->begin_load = begin_load;
  module->stop_load = stop_load;
  module->load_increment = load_increment;
}

/* Content signatures: the container's identifier, its size (any), and the
 * type of picture it holds. A mask byte ' ' must match, 'x' is any byte. */
static GdkPixbufModulePattern signature[] = {
    {"FORM    ILBM", "    xxxx    ", 100},
    {"FORM    PBM ", "    xxxx    ", 100},
    {"FOR4    CIMG", "    xxxx    ", 100},
    {"CAT     ILBM", "    xxxx    ", 90},
    {"LIST    ILBM", "    xxxx    ", 90},
    {"CAT     PBM ", "    xxxx    ", 90},
    {"LIST    PBM ", "    xxxx    ", 90},
    /* A container of unnamed contents whose first picture is an ILBM or PBM. */
    {"CAT         FORM    ILBM", "    xxxxxxxx    xxxx    ", 80},
    {"LIST        FORM    ILBM", "    xxxxxxxx    xxxx    ", 80},
    {"CAT         FORM    PBM ", "    xxxxxxxx    xxxx    ", 80},
    {"LIST        FORM    PBM ", "    xxxxxxxx    xxxx    ", 80},
    {NULL, NULL, 0}};

static gchar* mime_types[] = {"image/x-ilbm", "image/x-iff", NULL};
static gchar* extensions[] = {"iff", "ilbm", "lbm", "ham", "ham8", NULL};

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  info->name = "iff";
  info->signature = signature;
  info->description = "IFF picture (ILBM, PBM, tiled CIMG)";
  info->mime_types = mime_types;
  info->extensions = extensions;
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = "MIT";
}
