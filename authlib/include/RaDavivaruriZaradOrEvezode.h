/*
 * The authorization library: the seven exports the program calls to reach the tax
 * authority's services (WSAA authentication, WSFEv1 authorization).
 *
 * ABI rules, shared by the program's binding, the test library and the real library:
 * - C linkage, default calling convention; every export returns 1 (true) or 0 (false).
 * - Texts are UTF-8 and NUL-terminated. Every output text is a caller-owned buffer
 *   followed by its capacity in bytes, NUL included; the library never allocates memory
 *   that the caller must free, and never writes past a capacity.
 * - An output that does not fit makes the call answer 0 with an error saying so; the
 *   output is then left untouched (never cut short).
 * - "In-out" buffers carry the caller's text in and the library's answer out.
 * - The error buffer receives a message a user can act on, or an empty text.
 */
#ifndef RADAVIVARURIZARADOREVEZODE_H
#define RADAVIVARURIZARADOREVEZODE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define NV_AUTH_API __declspec(dllexport)
#else
#define NV_AUTH_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The shared object's file name, without directory. */
#if defined(_WIN32)
#define NV_AUTH_LIBRARY_FILE "RaDavivaruriZaradOrEvezode.dll"
#else
#define NV_AUTH_LIBRARY_FILE "libRaDavivaruriZaradOrEvezode.so"
#endif

/* Capacity the program gives to a lot's XML text: a one-voucher lot answer is a few KB. */
#define NV_AUTH_XML_CAPACITY (1024 * 1024)
#define NV_AUTH_TEXT_CAPACITY 4096

/* Starts the library for one company: where it finds its files (system directory) and
   keeps its configuration and ticket cache (working directory). */
NV_AUTH_API int InicializarWSAAGateway(const char* systemDir, const char* workingDir, int64_t cuit,
                                       const char* companyName, char* error, size_t errorCapacity);

/* In: one lot in the program's XML form. True: the answer lot replaced the text. */
NV_AUTH_API int FEAutRequest(char* xml, size_t xmlCapacity, char* error, size_t errorCapacity);

/* The states of the application, database and authentication servers. */
NV_AUTH_API int FEDummy(char* appServer, size_t appServerCapacity, char* dbServer, size_t dbServerCapacity, char* error,
                        size_t errorCapacity, char* authServer, size_t authServerCapacity);

/* The last authorized number of a point of sale and voucher type code (in-out). */
NV_AUTH_API int FERecuperaLastCMPRequest(int32_t puntoVenta, int32_t tipoComprobante, int64_t* ultimo, char* error,
                                         size_t errorCapacity);

/* Obtains or confirms the access ticket. The two outputs receive the ticket's generation
   and expiration times (xsd:dateTime); its token and sign never leave the library. */
NV_AUTH_API int GetAuthentication(char* generationTime, size_t generationCapacity, char* expirationTime,
                                  size_t expirationCapacity, char* error, size_t errorCapacity);

/* In-out: the configured certificate file, private-key file and source identification. */
NV_AUTH_API int GetXmlConfigFile(char* certificateFile, size_t certificateCapacity, char* privateKeyFile,
                                 size_t privateKeyCapacity, char* source, size_t sourceCapacity);

/* Stores the certificate file, private-key file and source identification. */
NV_AUTH_API int SetXMLConfigFile(const char* certificateFile, const char* privateKeyFile, const char* source);

#ifdef __cplusplus
}
#endif

#endif
