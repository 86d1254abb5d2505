// Owner of the precompiled header that the libraries share.
