                        ZEVAN    $$$$$001.zvn                                   
                        ZEVAN    $$$$$002.zvn                                   
                        ZEVAN    $$$$$003.zvn                                   
                        ZEVAN    $$$$$004.zvn                                   
$end                                                                            
