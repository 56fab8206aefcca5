void fl_view_new(void) {}
void fl_method_channel_new(void) {}
