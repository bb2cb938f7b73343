sprite_light = {
	1,1,
{	0x16
},
{	0x3E
}};

sprite_dark = {
	1,1,
{	0x0E
},
{	0x3E
}};
