                        ZEVAN    $$$$$001.zvn                                   
                        ZEVAN    $$$$$002.zvn                                   
                        ZEVAN    $$$$$003.zvn                                   
                        ZEVAN    $$$$$004.zvn                                   
                        ZEVAN    $$$$$005.zvn                                   
                        ZEVAN    $$$$$006.zvn                                   
                        ZEVAN    $$$$$007.zvn                                   
$end                                                                            
