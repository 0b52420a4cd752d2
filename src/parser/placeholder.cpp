// Placeholder so the layer links before its readers exist; delete when the first reader lands.
