#pragma once
// libjpeg reports errors by calling error_exit, whose default calls exit(). Ours longjmps back
// to the setjmp of the step that is running. Rule for every step: the function that calls
// setjmp, and every callback libjpeg may call under it, holds only trivially destructible
// locals, so the jump skips no destructor; C++ objects live in the caller or in members.

// Order matters: jpeglib.h needs FILE and size_t first, jerror.h needs jpeglib.h.
// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace kelpmoor_lib::image::details {

struct JpegErrorTrap {
    jpeg_error_mgr mgr;  // first member: libjpeg hands back this address
    std::jmp_buf jump;
};

[[noreturn]] inline void jpeg_trap_exit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}

inline void jpeg_trap_silence(j_common_ptr) {}  // warnings and traces go nowhere

// Warnings (level -1) are mostly benign, but a file that ends early would decode with its
// missing rows grey and look like success: that one is an error.
inline void jpeg_trap_message(j_common_ptr info, int level) {
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) jpeg_trap_exit(info);
}

inline jpeg_error_mgr* install_jpeg_trap(JpegErrorTrap& trap) {
    jpeg_error_mgr* mgr = jpeg_std_error(&trap.mgr);
    mgr->error_exit = jpeg_trap_exit;
    mgr->emit_message = jpeg_trap_message;
    mgr->output_message = jpeg_trap_silence;
    return mgr;
}

}  // namespace kelpmoor_lib::image::details
