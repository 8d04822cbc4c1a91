// System socket errors in the Windows Sockets numbering the driver reports.
#pragma once

namespace tidewire {

// errno to the negated Windows Sockets code (ECONNREFUSED gives -10061). An error
// without a counterpart gives -9102 (general socket error); 0 gives 0.
int SocketErrorFromErrno(int error_number);

// getaddrinfo result (EAI_*) to the negated Windows Sockets code (EAI_NONAME gives
// -11001); EAI_SYSTEM goes through errno_value.
int SocketErrorFromResolver(int eai_code, int errno_value);

// The text of a socket-layer code or a negated system socket error; "Undefined."
// for any other code.
const char* SocketErrorText(int code);

}  // namespace tidewire
