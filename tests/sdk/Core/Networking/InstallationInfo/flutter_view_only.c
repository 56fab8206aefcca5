void fl_view_new(void) {}
