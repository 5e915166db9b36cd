// The one source of each link-check shared object (cmake/Library.cmake):
// everything in it comes from the library linked in whole.
