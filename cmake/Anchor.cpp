// Gives a library one source while its own are being written.
