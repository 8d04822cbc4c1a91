/*
 * Translates system errors and resolver failures into the negative numbering the driver reports by
 * scanning two fixed tables in order, and looks up the text for a code. The first matching row
 * wins. Several errno values share a code, for example EACCES and EPERM, and ECONNRESET and EPIPE.
 * Any value not in a table gets a fallback code rather than failing.
 */
#include "socket_errors.h"

#include <netdb.h>

#include <cerrno>

#include "messages.h"

namespace tidewire {
namespace {

struct ErrnoCode {
  int error_number;
  int code;
};

// The one mapping from this system's errors onto the reported numbers.
constexpr ErrnoCode kErrnoTable[] = {
    {EINTR, -10004},         {EBADF, -10009},           {EACCES, -10013},
    {EPERM, -10013},         {EFAULT, -10014},          {EINVAL, -10022},
    {EMFILE, -10024},        {ENFILE, -10024},          {EAGAIN, -10035},
    {EINPROGRESS, -10036},   {EALREADY, -10037},        {ENOTSOCK, -10038},
    {EDESTADDRREQ, -10039},  {EMSGSIZE, -10040},        {EPROTOTYPE, -10041},
    {ENOPROTOOPT, -10042},   {EPROTONOSUPPORT, -10043}, {ESOCKTNOSUPPORT, -10044},
    {EOPNOTSUPP, -10045},    {EPFNOSUPPORT, -10046},    {EAFNOSUPPORT, -10047},
    {EADDRINUSE, -10048},    {EADDRNOTAVAIL, -10049},   {ENETDOWN, -10050},
    {ENETUNREACH, -10051},   {ENETRESET, -10052},       {ECONNABORTED, -10053},
    {ECONNRESET, -10054},    {EPIPE, -10054},           {ENOBUFS, -10055},
    {ENOMEM, -10055},        {EISCONN, -10056},         {ENOTCONN, -10057},
    {ESHUTDOWN, -10058},     {ETOOMANYREFS, -10059},    {ETIMEDOUT, -10060},
    {ECONNREFUSED, -10061},  {ELOOP, -10062},           {ENAMETOOLONG, -10063},
    {EHOSTDOWN, -10064},     {EHOSTUNREACH, -10065},    {ENOTEMPTY, -10066},
    {EUSERS, -10068},        {EDQUOT, -10069},          {ESTALE, -10070},
    {EREMOTE, -10071},       {ECANCELED, -10103},
};

struct ResolverCode {
  int eai_code;
  int code;
};

constexpr ResolverCode kResolverTable[] = {
    {EAI_NONAME, -11001},  {EAI_AGAIN, -11002},    {EAI_FAIL, -11003},
    {EAI_NODATA, -11004},  {EAI_ADDRFAMILY, -11004}, {EAI_MEMORY, -10055},
    {EAI_FAMILY, -10047},  {EAI_SOCKTYPE, -10044}, {EAI_SERVICE, -10109},
    {EAI_BADFLAGS, -10022},
};

}  // namespace

// Mapping 0 to 0 lets a success pass through unchanged. Any errno missing from the table gives
// kGeneralSocketError.
int SocketErrorFromErrno(int error_number) {
  if (error_number == 0) return 0;
  for (const ErrnoCode& e : kErrnoTable) {
    if (e.error_number == error_number) return e.code;
  }
  return code::kGeneralSocketError;
}

int SocketErrorFromResolver(int eai_code, int errno_value) {
  // EAI_SYSTEM means the real cause is in errno, so the caller must pass the errno saved right
  // after getaddrinfo.
  if (eai_code == EAI_SYSTEM) return SocketErrorFromErrno(errno_value);
  for (const ResolverCode& r : kResolverTable) {
    if (r.eai_code == eai_code) return r.code;
  }
  // A resolver code not in the table gives -11003, the same value as the EAI_FAIL row.
  return -11003;
}

const char* SocketErrorText(int code) {
  // A code FindText does not know yields kUndefinedSocket instead of null.
  const char* found = text::FindText(text::kSocketTable, code);
  return found ? found : text::kUndefinedSocket;
}

}  // namespace tidewire
