/* QNDebug50: the debug service of the desktop framework, as a package. A
 * framework host (qnhost) loads the library and calls the two entry points
 * below, in this order; nothing else is exported.
 *
 *   QNPackageInitialize  installs the debug service in the host's framework
 *                        context when one is installed (nothing otherwise);
 *                        returns 0 when the package is ready.
 *   QNPackageFinalize    closes every window the service opened and takes
 *                        the service out of the context again.
 */
#ifndef QNDEBUG50_H
#define QNDEBUG50_H

#ifdef __cplusplus
extern "C" {
#endif

int QNPackageInitialize(void);
void QNPackageFinalize(void);

#ifdef __cplusplus
}
#endif

#endif /* QNDEBUG50_H */
