extern "C" __attribute__((visibility("default"))) void RegisterQBDocumentTemplate() {}
