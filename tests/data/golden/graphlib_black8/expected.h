sprite_light = {
	1,1,
{	0xFF
}};

sprite_dark = {
	1,1,
{	0xFF
}};
