#pragma once
// The catalogue's asset tags, after its name tag, as SQLite indexes: a reference table that keeps the
// same indexes as the catalogue's asset table. Each reference makes its own name key.

inline constexpr const char kAssetTagIndexesSql[] = "CREATE INDEX f_id_tag ON asset(folder_id);"
                                                    "CREATE INDEX ftypid_tag ON asset(file_tp_id);"
                                                    "CREATE INDEX image_type ON asset(image_type);"
                                                    "CREATE INDEX sort_order ON asset(sort_order);"
                                                    "CREATE INDEX rating ON asset(rating);"
                                                    "CREATE INDEX ftmodified ON asset(ftmodified);"
                                                    "CREATE INDEX ftcreated ON asset(ftcreated);"
                                                    "CREATE INDEX ftaccessed ON asset(ftaccessed);"
                                                    "CREATE INDEX zeldate ON asset(zeldate);"
                                                    "CREATE INDEX exifdate ON asset(exifdate);"
                                                    "CREATE INDEX reccredate ON asset(reccredate);"
                                                    "CREATE INDEX taggedtag ON asset(tagged) WHERE tagged > 0;"
                                                    "CREATE INDEX dbupofftag ON asset(zeldbupoff);"
                                                    "CREATE INDEX hasdbsctag ON asset(haszeldbsc);"
                                                    "CREATE INDEX online_tag ON asset(zelonline) WHERE zelonline = 0;";
