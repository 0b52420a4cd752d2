// Placeholder so the layer links before the dispatcher exists; delete when it lands.
