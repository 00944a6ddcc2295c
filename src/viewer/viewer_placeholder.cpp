namespace quire {}
