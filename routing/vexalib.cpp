// libvexalib.so is the vexa_core archive linked whole; its exported names are
// defined in the core's units and selected by vexalib.exports. This unit only
// gives the shared library target a source of its own.
