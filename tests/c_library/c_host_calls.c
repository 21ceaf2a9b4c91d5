/* Calls as a C host makes them: an enum argument is whatever int the host holds, which a
   C++ caller cannot name outside the enum's values. */
#include "c_library/zoro.h"

zoro_status read_region_as_c(const char* source, int32_t width, int32_t height, int layout,
                             int edges, uint8_t* pixels, ptrdiff_t stride, int32_t* made_width,
                             const zoro_options* options) {
    return zoro_read_region(source, width, height, 0, 0, layout, edges, pixels, stride, made_width,
                            NULL, options);
}
