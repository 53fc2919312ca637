/* xsettleui: the foreign-market settlement forms, a package of the desktop
 * framework. A framework host (qnhost) loads the library and calls the two
 * entry points below, in this order; nothing else is exported.
 *
 *   QNPackageInitialize  registers the package's 15 business functions with
 *                        the host's class factory when a framework context
 *                        is installed (and nothing when none is); returns 0
 *                        when the package is ready, non-zero when it is not.
 *   QNPackageFinalize    undoes it; the host withdraws whatever is left
 *                        before it closes the library.
 */
#ifndef XSETTLEUI_H
#define XSETTLEUI_H

#ifdef __cplusplus
extern "C" {
#endif

int QNPackageInitialize(void);
void QNPackageFinalize(void);

#ifdef __cplusplus
}
#endif

#endif /* XSETTLEUI_H */
