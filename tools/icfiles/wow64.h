#pragma once

// Under WOW64 a 32-bit program would see the redirected system folder instead of the files the
// administrator names; redirection is switched off for the rest of the run where it exists.
void disable_wow64_fs_redirection();
